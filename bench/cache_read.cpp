// What a restart waits for inside the engine: the cache file read into a track table and the
// first snapshot built from it, each run in a fresh child process (so every page is faulted
// in anew, as at a real start), the snapshot built from the tracks in the order the read hands
// them on, as the indexer does. Prints, per run and as medians, the wall time of the read and
// of the build, the processor time of both (less disturbed by other work on the machine) and
// the minor page faults.
//
//   bench_cache_read <index.txt> [runs]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/index/IndexCache.h"
#include "main/index/IndexSnapshot.h"
#include "main/index/TrackTable.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Usage {
    double cpu = 0;
    long faults = 0;
};

Usage usage() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(r.ru_utime) + seconds(r.ru_stime), r.ru_minflt};
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One run; writes "read build cpu faults tracks" to `out`.
void runOnce(const std::string& file, int out) {
    const Usage before = usage();
    const auto t0 = Clock::now();
    cratel::TrackTable tracks;
    std::vector<cratel::TrackPtr> all;
    cratel::IndexCache::load(file, tracks, &all);
    const double read = since(t0);
    const auto t1 = Clock::now();
    const cratel::IndexSnapshot snapshot(std::move(all), 1);
    const double build = since(t1);
    const Usage after = usage();
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%.4f %.4f %.4f %ld %zu\n", read, build, after.cpu - before.cpu,
                                after.faults - before.faults, snapshot.size());
    if (::write(out, line, static_cast<size_t>(n)) != n) std::_Exit(1);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cache_read <index.txt> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::printf("load: ");
    std::fflush(stdout);
    if (std::system("uptime") != 0) std::printf("\n");
    std::vector<double> reads, builds, cpus, faults;
    for (int i = 0; i < runs; ++i) {
        int pipe[2];
        if (::pipe(pipe) != 0) return 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipe[0]);
            runOnce(argv[1], pipe[1]);
            std::_Exit(0);
        }
        ::close(pipe[1]);
        char text[160] = {};
        const ssize_t got = ::read(pipe[0], text, sizeof text - 1);
        ::close(pipe[0]);
        ::waitpid(pid, nullptr, 0);
        double read = 0, build = 0, cpu = 0;
        long fault = 0;
        size_t tracks = 0;
        if (got <= 0 || std::sscanf(text, "%lf %lf %lf %ld %zu", &read, &build, &cpu, &fault, &tracks) != 5) return 1;
        std::printf("  run %d: %zu tracks, read %.3f s, snapshot %.3f s, %.3f CPU-s, %ld minor faults\n", i + 1, tracks,
                    read, build, cpu, fault);
        reads.push_back(read);
        builds.push_back(build);
        cpus.push_back(cpu);
        faults.push_back(double(fault));
    }
    std::printf("median: read %.3f s, snapshot %.3f s, together %.3f CPU-s, %.0f minor faults\n", median(reads),
                median(builds), median(cpus), median(faults));
    return 0;
}
