#include "core/folder_listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct listed_name {
    std::string lowered; // the name with ASCII letters in lower case
    std::string name;    // as on disk
};

struct folder_listing {
    std::string folder;
    dev_t device;
    ino_t inode;
    timespec modified, changed;
    // Whether the folder's change time is old enough that any later change
    // of its entries must give it another one; see listing_is_settled.
    bool settled;
    uint64_t last_use;
    std::vector<listed_name> names; // by lowered name, then by name
};

// Enough for the folders of the search roots and the tracks in use.
const size_t kept_listings = 64;

std::mutex listings_mutex;
std::vector<folder_listing> listings;
uint64_t use_count = 0;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + ('a' - 'A')) : c; }

std::string lowered(const char* text, size_t length)
{
    std::string out(text, length);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_folder(const folder_listing& listing, const struct stat& info)
{
    return listing.device == info.st_dev && listing.inode == info.st_ino && same_time(listing.modified, info.st_mtim) &&
           same_time(listing.changed, info.st_ctim);
}

// A folder's time stamps have the file system's granularity (whole seconds,
// two on some) and come from a clock that lags the precise one a little, so
// an entry added soon after the listing was read may leave the folder's
// modification time as it was. The listing is trusted only when the folder
// was last modified well before the listing started: then every later change
// gives it a later time. Times in whole seconds mark a coarse file system.
bool listing_is_settled(const timespec& modified, const timespec& listed_at)
{
    const int64_t margin_ns = modified.tv_nsec == 0 ? 3000000000 : 100000000;
    const int64_t age_ns = ((int64_t)listed_at.tv_sec - (int64_t)modified.tv_sec) * 1000000000 +
                           ((int64_t)listed_at.tv_nsec - (int64_t)modified.tv_nsec);
    return age_ns >= margin_ns;
}

bool read_names(const char* folder, std::vector<listed_name>* names)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return false;
    names->clear();
    while (dirent* entry = readdir(dir)) {
        const size_t length = strlen(entry->d_name);
        if (length < 256)
            names->push_back({lowered(entry->d_name, length), entry->d_name});
    }
    closedir(dir);
    std::sort(names->begin(), names->end(), [](const listed_name& a, const listed_name& b) {
        return a.lowered != b.lowered ? a.lowered < b.lowered : a.name < b.name;
    });
    return true;
}

// The kept listing of the folder, made or read again when the folder has
// changed; NULL when the folder can't be read.
folder_listing* current_listing(const char* folder)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now); // before the stat: see listing_is_settled
    struct stat info;
    auto kept = std::find_if(listings.begin(), listings.end(),
                             [folder](const folder_listing& l) { return l.folder == folder; });
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (kept != listings.end())
            listings.erase(kept);
        return nullptr;
    }
    if (kept != listings.end() && kept->settled && same_folder(*kept, info)) {
        kept->last_use = ++use_count;
        return &*kept;
    }
    if (kept == listings.end()) {
        if (listings.size() >= kept_listings)
            listings.erase(std::min_element(listings.begin(), listings.end(),
                                            [](const folder_listing& a, const folder_listing& b) {
                                                return a.last_use < b.last_use;
                                            }));
        listings.push_back({});
        kept = listings.end() - 1;
        kept->folder = folder;
    }
    if (!read_names(folder, &kept->names)) {
        listings.erase(kept);
        return nullptr;
    }
    kept->device = info.st_dev;
    kept->inode = info.st_ino;
    kept->modified = info.st_mtim;
    kept->changed = info.st_ctim;
    kept->settled = listing_is_settled(info.st_mtim, now);
    kept->last_use = ++use_count;
    return &*kept;
}

} // namespace

int find_in_folder_ignoring_case(const char* folder, const char* name, size_t length, char found[256])
{
    found[0] = 0;
    if (length >= 256)
        return 0;
    std::lock_guard<std::mutex> lock(listings_mutex);
    const folder_listing* listing = current_listing(folder[0] ? folder : ".");
    if (!listing)
        return 0;
    const std::string key = lowered(name, length);
    auto at = std::lower_bound(listing->names.begin(), listing->names.end(), key,
                               [](const listed_name& entry, const std::string& k) { return entry.lowered < k; });
    if (at == listing->names.end() || at->lowered != key)
        return 0;
    memcpy(found, at->name.c_str(), at->name.size() + 1);
    return 1;
}
