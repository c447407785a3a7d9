// velmoor_scramble: makes scrambled-file key pairs and scrambles files.
//   velmoor_scramble keygen <private-key-out> <public-key-out>
//   velmoor_scramble scramble <private-key> <input> <output>
// The public key file goes with the game data as "scramble.key"; the private
// one stays with whoever builds the data.
#include "tools/scrambler.h"

#include <cstdio>
#include <cstring>
#include <vector>

static int usage()
{
    fprintf(stderr, "usage: velmoor_scramble keygen <private-key-out> <public-key-out>\n"
                    "       velmoor_scramble scramble <private-key> <input> <output>\n");
    return 2;
}

// The key files are written in turn, and a failure with the private one leaves the public one
// unwritten.
static int keygen(const char* private_path, const char* public_path)
{
    scramble_key_pair pair;
    if (!make_scramble_key_pair(&pair)) {
        fprintf(stderr, "Can't make a key pair\n");
        return 1;
    }
    if (!write_private_key_file(&pair, private_path) || !write_public_key_file(&pair, public_path)) {
        fprintf(stderr, "Can't write the key files\n");
        return 1;
    }
    return 0;
}

// The whole input is read before the output is created, because scramble_data puts the total
// length in the header that comes first.
static int scramble(const char* key_path, const char* input_path, const char* output_path)
{
    scramble_key_pair pair;
    if (!read_private_key_file(key_path, &pair)) {
        fprintf(stderr, "Can't read private key %s\n", key_path);
        return 1;
    }
    FILE* input = fopen(input_path, "rb");
    if (!input) {
        fprintf(stderr, "Can't open %s\n", input_path);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, input)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    fclose(input);
    // Checked before the cast to 32 bits below, so the cast loses nothing, and before fopen
    // empties a file already at the output path.
    if (data.size() >= 0xFFFFFFFFu) {
        fprintf(stderr, "%s is too large to scramble\n", input_path);
        return 1;
    }
    FILE* output = fopen(output_path, "wb");
    if (!output) {
        fprintf(stderr, "Can't create %s\n", output_path);
        return 1;
    }
    bool ok = scramble_data(&pair, data.data(), (uint32_t)data.size(), output);
    // fclose stands first so that the stream is closed even after a failed write. Its result
    // counts because buffered bytes may be written only then.
    ok = fclose(output) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "Can't write %s\n", output_path);
        // A partly written file must not stay behind and pass for a complete one.
        remove(output_path);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // argc counts the program name, so two paths after "keygen" make 4. A known command with the
    // wrong number of paths falls through to usage and status 2.
    if (argc == 4 && strcmp(argv[1], "keygen") == 0)
        return keygen(argv[2], argv[3]);
    if (argc == 5 && strcmp(argv[1], "scramble") == 0)
        return scramble(argv[2], argv[3], argv[4]);
    return usage();
}
