// The configuration store on large files: one load and one save of a run,
// beside a plain stream copy of the same file that flushes to disk the same
// way (the file, then its directory).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/main_flow.h"
#include "config/config_lines.h"
#include "console/console.h"
#include "tests/support/headless_backend.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The bundled sample, then echo descriptions (the part of a real
// configuration that grows) up to the wanted number of lines, CR LF.
std::string makeConfig(int lineCount) {
    std::string text = readAll(VARNOSET_SAMPLE);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    char line[128];
    for (int i = lines; i < lineCount; ++i) {
        std::snprintf(line, sizeof line,
                      "Desc AREA.%05d.ECHO           Area number %05d %*s GROUP%c\r\n", i, i, 14,
                      "", 'A' + i % 26);
        text += line;
    }
    return text;
}

// A scratch directory that is the current directory while it lives: the
// store works on cv.cfg there. VARNOSET_BENCH_DIR picks the file system.
class Scratch {
  public:
    Scratch() : previous_(fs::current_path()) {
        const char* base = std::getenv("VARNOSET_BENCH_DIR");
        std::random_device random;
        path_ = (base ? fs::path(base) : fs::temp_directory_path()) /
                ("varnoset-bench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~Scratch() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

  private:
    fs::path previous_;
    fs::path path_;
};

void writeFile(const std::string& bytes) {
    std::ofstream out("cv.cfg", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void startStore() {
    resetProgramState(std::make_unique<HeadlessBackend>());
}

void syncPath(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void BM_LoadSave(benchmark::State& state) {
    Scratch scratch;
    const std::string bytes = makeConfig(static_cast<int>(state.range(0)));
    writeFile(bytes);
    startStore();
    for (auto _ : state) {
        if (!readConfig().succeeded()) state.SkipWithError("load failed");
        if (!writeConfig({}).succeeded()) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
    state.counters["lines"] = static_cast<double>(configLines.lineCount - 1);
}

void BM_Load(benchmark::State& state) {
    Scratch scratch;
    const std::string bytes = makeConfig(static_cast<int>(state.range(0)));
    writeFile(bytes);
    startStore();
    for (auto _ : state) {
        if (!readConfig().succeeded()) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void BM_Save(benchmark::State& state) {
    Scratch scratch;
    const std::string bytes = makeConfig(static_cast<int>(state.range(0)));
    writeFile(bytes);
    startStore();
    if (!readConfig().succeeded()) state.SkipWithError("load failed");
    for (auto _ : state)
        if (!writeConfig({}).succeeded()) state.SkipWithError("save failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

// What any program that rewrites the file has to do at least: read it, write
// it out whole and make it durable.
void BM_StreamCopy(benchmark::State& state) {
    Scratch scratch;
    const std::string bytes = makeConfig(static_cast<int>(state.range(0)));
    writeFile(bytes);
    for (auto _ : state) {
        {
            std::ifstream in("cv.cfg", std::ios::binary);
            std::ofstream out("copy.cfg", std::ios::binary | std::ios::trunc);
            out << in.rdbuf();
            if (!out.flush()) state.SkipWithError("copy failed");
        }
        syncPath("copy.cfg", O_WRONLY);
        syncPath(".", O_RDONLY | O_DIRECTORY);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(maxLinePieces)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LoadSave)->Apply(sizes);
BENCHMARK(BM_StreamCopy)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);

BENCHMARK_MAIN();
