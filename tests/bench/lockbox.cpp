// Throughput of the wire decoder (Base64, CBC, unpack) against zlib's own inflate of the
// same packed bytes, for a typical reply and a large list reply.
#include "Base64.h"
#include "LmdDigest.h"
#include "StringCipher.h"
#include "Zlib.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

namespace {

// Lobby-like XML: repetitive element names with varying numbers, as the server sends.
std::string SampleXml(size_t size)
{
    std::string xml = "<objects><object name=\"lobby\"><tables>";
    for (int i = 0; xml.size() < size; ++i) {
        xml += "<table id=\"" + std::to_string(1000 + i * 7) + "\" name=\"Table " + std::to_string(i) +
               "\" stakes=\"" + std::to_string(i % 50) + ".00/" + std::to_string(i % 50 * 2) +
               ".00\" players=\"" + std::to_string(i % 10) + "\" avgpot=\"" + std::to_string(i * 13 % 997) +
               "\"/>";
    }
    xml.resize(size);
    return xml;
}

void BM_SecureTextDecode(benchmark::State &state)
{
    const cr::Key16 key = cr::GenerateKey("Wu8ba");
    const std::string text = SampleXml(size_t(state.range(0)));
    const std::string body = cr::SecureTextEncode(text, key);
    for (auto _ : state) {
        std::string out = cr::SecureTextDecode(body, key);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["body_bytes"] = double(body.size());
}

void BM_ZlibInflate(benchmark::State &state)
{
    const std::string text = SampleXml(size_t(state.range(0)));
    const cr::Bytes packed = cr::PackString(text);
    std::vector<uint8_t> out(text.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["packed_bytes"] = double(packed.size());
}

BENCHMARK(BM_SecureTextDecode)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_ZlibInflate)->Arg(1024)->Arg(64 * 1024);

} // namespace

BENCHMARK_MAIN();
