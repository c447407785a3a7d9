/*
 * Tests the waveOut sound driver against a fake wave device, so playback timing is simulated and
 * no sound hardware is needed. The driver calls the functions in fake_ops, which reach the current
 * device through one global pointer: its writes fill a queue, and its sleeps advance a simulated
 * clock that drains the queue again. The fixture tests open the driver, wait in real time for a
 * number of writes, close it and then check what the device recorded. The option tests run the
 * driver in a child process and search its log instead.
 */
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sound_waveout.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A wave device whose consumer plays one fragment per `period_us` of a clock
// that only the driver's waits move forward (15 ms per wait). A period of 0
// never finishes a fragment.
struct fake_device {
    // Guards the clock, the queue and the write records, which the driver's audio thread changes
    // while a test polls them.
    std::mutex lock;
    int64_t now_us = 0;
    int64_t period_us = 15625;
    // Simulated time at which the fragment at the front of the queue began to play.
    int64_t head_started_us = 0;
    // Pointers to the driver's own headers, oldest first; the fake changes their flags but never
    // frees them.
    std::deque<wave_header*> queue;
    int channels = 2;
    bool has_device = true;
    bool opens = true;
    int32_t opened_rate = 0;
    int opened_channels = 0;
    // High-water mark of the queue, which shows how far ahead the driver really mixes.
    size_t most_queued = 0;
    int writes = 0;
    int out_of_order = 0;
    int bad_writes = 0;
    std::vector<uint32_t> resets_at; // fragments written at each reset
    std::vector<int> written_index;
    wave_header* first_header = nullptr;
    bool all_silent = true;

    void consume()
    {
        if (period_us == 0)
            return;
        // The start time moves on by one period instead of jumping to the current time, so the
        // remainder of a wait is kept. With 15 ms waits and a 15625 us period, nothing is done at
        // 15000, the first fragment ends at 30000 and the second at 45000, because its start was
        // set to 15625.
        while (!queue.empty() && now_us - head_started_us >= period_us) {
            wave_header* header = queue.front();
            queue.pop_front();
            header->flags = (header->flags & ~wave_header_queued) | wave_header_done;
            head_started_us += period_us;
        }
    }
};

// The device functions have no context argument, so they find their device here. It must be set
// before the driver uses fake_ops.
fake_device* fake = nullptr;

int fake_get_caps(char* product, int size, int* channels)
{
    // Zero reports failure and leaves both outputs untouched.
    if (!fake->has_device)
        return 0;
    snprintf(product, (size_t)size, "fake wave device");
    *channels = fake->channels;
    return 1;
}

int fake_open(int32_t rate, int channels)
{
    fake->opened_rate = rate;
    fake->opened_channels = channels;
    return fake->opens;
}

int fake_prepare(wave_header* header)
{
    header->flags |= wave_header_prepared;
    return 1;
}

int fake_unprepare(wave_header* header)
{
    header->flags &= ~wave_header_prepared;
    return 1;
}

int fake_write(wave_header* header)
{
    std::lock_guard<std::mutex> guard(fake->lock);
    if (!fake->first_header)
        fake->first_header = header;
    // The distance from the first header written serves as the ring index. This works because the
    // headers lie in one array of 64 and writing starts at its first element; after index 63 the
    // next expected index is 0.
    int index = (int)(header - fake->first_header);
    if (!fake->written_index.empty() && index != (fake->written_index.back() + 1) % 64)
        fake->out_of_order++;
    fake->written_index.push_back(index);
    // A header must be prepared and must not still be waiting in the queue from an earlier write.
    if (!(header->flags & wave_header_prepared) || (header->flags & wave_header_queued))
        fake->bad_writes++;
    // Unsigned 8-bit samples are silent at their midpoint, 128, so a single other value proves
    // that something was mixed in.
    for (uint32_t i = 0; i < header->length; i++)
        if (header->data[i] != 128)
            fake->all_silent = false;
    // A fragment written to an idle device starts playing now. Without this the idle time would
    // count as playing time and the fragment would finish too early.
    if (fake->queue.empty())
        fake->head_started_us = fake->now_us;
    header->flags = (header->flags & ~wave_header_done) | wave_header_queued;
    fake->queue.push_back(header);
    fake->most_queued = std::max(fake->most_queued, fake->queue.size());
    fake->writes++;
    return 1;
}

void fake_reset()
{
    std::lock_guard<std::mutex> guard(fake->lock);
    fake->resets_at.push_back(waveout_get_status().fragments_written);
    // Queued fragments are handed back as done, although they never played, so that the driver can
    // reuse their headers.
    for (wave_header* header : fake->queue)
        header->flags = (header->flags & ~wave_header_queued) | wave_header_done;
    fake->queue.clear();
}

void fake_close() {}

void fake_sleep_ms(int32_t milliseconds)
{
    {
        // The clock and the queue change under one lock, so a finished fragment is marked done
        // before the wait returns.
        std::lock_guard<std::mutex> guard(fake->lock);
        fake->now_us += milliseconds * 1000;
        fake->consume();
    }
    std::this_thread::yield();
}

// The initializers are positional and must follow the member order of wave_device_ops.
const wave_device_ops fake_ops = {
    fake_get_caps, fake_open, fake_prepare, fake_unprepare, fake_write, fake_reset, fake_close, fake_sleep_ms,
};

class WaveOut : public ::testing::Test {
protected:
    fake_device device;
    void SetUp() override
    {
        fake = &device;
        waveout_use_device(&fake_ops);
    }
    void TearDown() override
    {
        waveout_use_device(nullptr);
        fake = nullptr;
    }
    // Lets the audio thread write `count` fragments, then closes the driver.
    void run_until_written(sound_handle* handle, int count)
    {
        // This limit is in real time, since the simulated clock would stand still if the audio
        // thread hung.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            {
                // The guard ends with this block, before close is called: closing resets the
                // device, and fake_reset takes the same non-recursive mutex.
                std::lock_guard<std::mutex> guard(device.lock);
                if (device.writes >= count)
                    break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the audio thread stopped writing";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waveout_sound_driver.close(handle);
    }
};

TEST_F(WaveOut, OnTimeConsumerKeepsTheMixAheadQueued)
{
    sound_handle* handle = waveout_sound_driver.open(nullptr);
    ASSERT_NE(handle, nullptr);
    waveout_status status = waveout_get_status();
    EXPECT_EQ(status.rate, 22050);
    // A fragment is about 1/64 second: 22050 / 64 is 344.5, cut to 344. Eight of them give the
    // default 125 ms of mix-ahead.
    EXPECT_EQ(status.frames_per_fragment, 344);
    EXPECT_EQ(status.fragments_ahead, 8);
    EXPECT_EQ(status.voice_budget, 16);
    EXPECT_EQ(status.stereo, 1);
    EXPECT_EQ(device.opened_rate, 22050);
    EXPECT_EQ(device.opened_channels, 2);
    run_until_written(handle, 300);

    EXPECT_EQ(device.most_queued, 8u);
    EXPECT_TRUE(device.resets_at.size() == 1) << "only close resets an on-time device";
    EXPECT_EQ(device.out_of_order, 0);
    EXPECT_EQ(device.bad_writes, 0);
    EXPECT_TRUE(device.all_silent);
    // Paced by the device: 300 fragments written took about 292 fragments
    // of device time.
    int64_t played = device.now_us / device.period_us;
    // Up to eight fragments are still queued at the end, and one either way allows for the moment
    // of closing. With 300 writes the range is 291 to 293.
    EXPECT_GE(played, device.writes - 8 - 1);
    EXPECT_LE(played, device.writes - 8 + 1);
    EXPECT_EQ(waveout_get_status().open, 0);
    EXPECT_EQ(waveout_get_status().error, 0);
}

TEST_F(WaveOut, SlowConsumerIsWaitedForWithoutTimeouts)
{
    // A fragment now lasts 46875 us, a little over three waits, which is far below the 67 looks
    // that count as a stall.
    device.period_us = 15625 * 3;
    sound_handle* handle = waveout_sound_driver.open(nullptr);
    ASSERT_NE(handle, nullptr);
    run_until_written(handle, 150);
    EXPECT_EQ(device.most_queued, 8u);
    EXPECT_EQ(device.resets_at.size(), 1u); // the close
    int64_t played = device.now_us / device.period_us;
    EXPECT_GE(played, device.writes - 8 - 1);
    EXPECT_LE(played, device.writes - 8 + 1);
}

TEST_F(WaveOut, StalledDeviceIsResetAfterAboutASecond)
{
    device.period_us = 0;
    sound_handle* handle = waveout_sound_driver.open(nullptr);
    ASSERT_NE(handle, nullptr);
    run_until_written(handle, 40);
    // Each stall waits 67 looks, 15 ms apart, for the oldest of the eight
    // queued fragments, then resets; the thread then goes on.
    ASSERT_GE(device.resets_at.size(), 4u);
    // Nothing ever finishes, so each reset follows eight more writes: 8, 16, 24, 32. The last
    // entry is left out because it comes from close, which can happen at any count.
    for (size_t i = 0; i + 1 < device.resets_at.size(); i++)
        EXPECT_EQ(device.resets_at[i], 8u * (uint32_t)(i + 1)) << i;
    // Sixty-seven looks have at least 66 waits between them, so each stall takes no less than 990
    // ms of simulated time.
    EXPECT_GE(device.now_us, 66 * 15000 * (int64_t)(device.resets_at.size() - 1));
    EXPECT_EQ(device.most_queued, 8u);
    EXPECT_EQ(device.out_of_order, 0);
}

TEST_F(WaveOut, FragmentsCarryTheMixedVoices)
{
    device.channels = 1;
    sound_handle* handle = waveout_sound_driver.open(nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(waveout_get_status().stereo, 0);
    EXPECT_EQ(device.opened_channels, 1);
    // Every sample is at the maximum, far from the silent midpoint.
    std::vector<uint8_t> data(1000, 255);
    voice* v = waveout_sound_driver.create_sample(nullptr, (int32_t)data.size(), data.data(), 0);
    ASSERT_NE(v, nullptr);
    // Looping keeps this short sample sounding however many fragments are mixed before the check.
    waveout_sound_driver.set_loop(v, 1);
    EXPECT_EQ(waveout_sound_driver.play(v), 1);
    int written_before;
    {
        std::lock_guard<std::mutex> guard(device.lock);
        written_before = device.writes;
    }
    // Fragments already queued were mixed before the voice started; twenty more writes go well
    // past those eight.
    run_until_written(handle, written_before + 20);
    EXPECT_FALSE(device.all_silent);
    waveout_sound_driver.free(v);
}

// Runs the open in a child with the given options and returns its log.
std::string open_with_options(const char* options, int channels, bool has_device, bool opens, int close_count)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    // Environment changes and driver state stay in the child, so each call starts afresh.
    auto result = run_in_subprocess([&] {
        setenv("KAVO_OPTIONS", options, 1);
        unsetenv("KAVO_LOGFILE");
        unsetenv("KAVO_LOGFILE_FLAGS");
        // This passes the log path to the child's logger; the parent reads the same path
        // afterwards.
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        fake_device device;
        device.channels = channels;
        device.has_device = has_device;
        device.opens = opens;
        fake = &device;
        waveout_use_device(&fake_ops);
        sound_handle* handle = waveout_sound_driver.open(nullptr);
        if (handle) {
            waveout_status status = waveout_get_status();
            log_printf("status %d %d %d\n", status.frames_per_fragment, status.fragments_ahead, status.stereo);
        }
        // A count of 0 suits opens that should fail, and 2 passes the same handle to close again.
        for (int i = 0; i < close_count; i++)
            waveout_sound_driver.close(handle);
        return handle ? 0 : 3;
    });
    std::string log = read_whole_file(path);
    // The exit code joins the log text, so callers check it with the same kind of search.
    log += "exit " + std::to_string(result.exit_code) + "\n";
    return log;
}

// One option string and the log lines it must produce. Each expected line includes its newline, so
// a longer number can't match by its prefix.
struct option_case {
    const char* options;
    const char* rate_line;
    const char* mixahead_line;
    const char* status_line;
};

TEST(WaveOutOptions, RateBudgetAndMixAhead)
{
    // The mix-ahead is held between 15 and 500 ms: 10 and -40 both become 15, and 1000 becomes
    // 500, which is 32 fragments. Doubling the rate doubles the frames to 689 but keeps eight
    // fragments.
    const option_case cases[] = {
        { "", "Waveout rate: 22050\n", "Waveout mixahead: 125\n", "status 344 8 1\n" },
        { "[sound-mixahead:10]", "Waveout rate: 22050\n", "Waveout mixahead: 15\n", "status 344 1 1\n" },
        { "[sound-mixahead:1000]", "Waveout rate: 22050\n", "Waveout mixahead: 500\n", "status 344 32 1\n" },
        { "[sound-mixahead:-40]", "Waveout rate: 22050\n", "Waveout mixahead: 15\n", "status 344 1 1\n" },
        { "[sound-rate:44100]", "Waveout rate: 44100\n", "Waveout mixahead: 125\n", "status 689 8 1\n" },
    };
    for (const option_case& c : cases) {
        std::string log = open_with_options(c.options, 2, true, true, 1);
        EXPECT_NE(log.find("Opening waveOut audio...\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find("Found a fake wave device\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find(c.rate_line), std::string::npos) << c.options << log;
        EXPECT_NE(log.find("Waveout channels: 16\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find(c.mixahead_line), std::string::npos) << c.options << log;
        EXPECT_NE(log.find(c.status_line), std::string::npos) << c.options << log;
        EXPECT_NE(log.find("Audio thread begin\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find("Audio opened!\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find("Closing audio\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find("Audio thread end\n"), std::string::npos) << c.options;
        EXPECT_NE(log.find("exit 0\n"), std::string::npos) << c.options;
    }
    std::string log = open_with_options("[sound-channels:5]", 2, true, true, 1);
    EXPECT_NE(log.find("Waveout channels: 5\n"), std::string::npos) << log;
}

TEST(WaveOutOptions, FailuresAreLogged)
{
    std::string log = open_with_options("", 2, false, true, 0);
    EXPECT_NE(log.find("No audio device\n"), std::string::npos) << log;
    EXPECT_NE(log.find("exit 3\n"), std::string::npos);

    log = open_with_options("", 2, true, false, 0);
    EXPECT_NE(log.find("Can't open waveOut\n"), std::string::npos) << log;
    EXPECT_NE(log.find("exit 3\n"), std::string::npos);

    // The fake device would accept this open, so the refusal comes from the driver's own handling
    // of the rate.
    log = open_with_options("[sound-rate:50]", 2, true, true, 0);
    EXPECT_NE(log.find("exit 3\n"), std::string::npos) << log;
}

TEST(WaveOutOptions, ClosingTwiceLogsTheSecondTime)
{
    std::string log = open_with_options("", 2, true, true, 2);
    size_t closing = log.find("Closing audio\n");
    ASSERT_NE(closing, std::string::npos) << log;
    // Searching from the first close onward proves the order of the two messages.
    EXPECT_NE(log.find("Can't close audio, not open\n", closing), std::string::npos) << log;
}

TEST(WaveOutOptions, SecondOpenIsRefused)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        fake_device device;
        fake = &device;
        waveout_use_device(&fake_ops);
        sound_handle* first = waveout_sound_driver.open(nullptr);
        sound_handle* second = waveout_sound_driver.open(nullptr);
        waveout_sound_driver.close(first);
        // It opens again once closed.
        sound_handle* third = waveout_sound_driver.open(nullptr);
        waveout_sound_driver.close(third);
        // The child reports its verdict through the exit code: the second open must fail while the
        // first and third succeed.
        return first && !second && third ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(read_whole_file(path).find("Audio already open\n"), std::string::npos);
}

} // namespace
