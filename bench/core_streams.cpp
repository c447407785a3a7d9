// Throughput of the core services the loaders lean on: digests, the stream
// byte reader over plain and gzip files, and the stream scanf.
#include "core/alloc.h"
#include "core/digest.h"
#include "core/gzip_stream.h"
#include "core/vfs_scanf.h"
#include "core/vfs_stream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const size_t data_bytes = 1 << 20;

// Appends whole lines until the text holds at least data_bytes, so the result overshoots 1 MiB by
// less than one line. Each line carries one integer and two floats, the shape the "%d %f %f"
// benchmark reads back; i = 2 gives "2 0.740000 2.469e+03".
std::string number_text()
{
    std::string text;
    char line[64];
    for (int i = 0; text.size() < data_bytes; ++i) {
        snprintf(line, sizeof line, "%d %.6f %.3e\n", i, i * 0.37, i * 1234.5);
        text += line;
    }
    return text;
}

// Compresses in a single deflate call. That works because deflateBound, asked after deflateInit2
// so that it knows the settings, sizes the buffer for the worst case; the string is then cut to
// the bytes really written.
std::string gzip_of(const std::string& plain)
{
    z_stream z = {};
    // Window bits of 31 are 15 for a 32 KiB window plus 16, which makes zlib write a gzip header
    // and trailer instead of its own.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The file lives in memory; the stream reads it like any file.
vfs_file* open_memory(const std::string& bytes, int kind)
{
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    // fmemopen reads the string's own bytes without copying them, so the string has to outlive the
    // stream and stay unchanged while it is open.
    FILE* file = fmemopen((void*)bytes.data(), bytes.size(), "rb");
    if (!file || !start_stream_on_file(stream, file, 0, (uint32_t)bytes.size(), kind)) {
        checked_free(stream);
        return nullptr;
    }
    return stream;
}

void close_memory(vfs_file* stream)
{
    close_physical(stream);
    checked_free(stream);
}

void BM_Ripemd160(benchmark::State& state)
{
    std::string data(data_bytes, 'x');
    for (auto _ : state) {
        // A fresh context per pass, since the final step ends a digest; each pass hashes the full
        // 1 MiB from the start.
        ripemd160_context context;
        ripemd160_init(&context);
        ripemd160_update(&context, data.data(), (uint32_t)data.size());
        ripemd160_final(&context);
        benchmark::DoNotOptimize(context.digest[0]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_Ripemd160);

// Argument 0 reads the text as it is, argument 1 its gzip form. Both report the uncompressed size
// as bytes processed, so the two rates compare directly.
void BM_GetcPlainAndGzip(benchmark::State& state)
{
    std::string plain = number_text();
    std::string bytes = state.range(0) ? gzip_of(plain) : plain;
    for (auto _ : state) {
        // Reading uses the stream up, so each pass opens a new one and the timing includes the
        // open and close.
        vfs_file* stream = open_memory(bytes, state.range(0) ? vfs_gzip : vfs_plain);
        int64_t sum = 0;
        for (int c; (c = vfs_getc(stream)) >= 0;)
            sum += c;
        benchmark::DoNotOptimize(sum);
        close_memory(stream);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)plain.size());
}
BENCHMARK(BM_GetcPlainAndGzip)->Arg(0)->Arg(1);

void BM_ScanfNumbers(benchmark::State& state)
{
    std::string plain = number_text();
    for (auto _ : state) {
        vfs_file* stream = open_memory(plain, vfs_plain);
        int32_t i;
        float a, b;
        // Each full match takes the three numbers of one line; at the end of the text fewer than
        // three convert and the loop stops.
        while (vfs_scanf(stream, "%d %f %f", &i, &a, &b) == 3)
            benchmark::DoNotOptimize(a + b);
        close_memory(stream);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)plain.size());
}
BENCHMARK(BM_ScanfNumbers);

} // namespace

BENCHMARK_MAIN();
