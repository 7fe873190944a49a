#pragma once
// The synthetic DJ tree the indexer benchmarks run on, made once and kept for re-runs:
// Genre/Artist/Album/NN Artist - Title (Mix).ext, 25 + 2,500 + 32,500 folders, 250,000 empty files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/AtomicFile.h"

namespace cratel::bench {

inline constexpr int kGenres = 25, kArtists = 100, kAlbums = 13, kFiles = 250'000;
inline constexpr int kFolders = kGenres + kGenres * kArtists + kGenres * kArtists * kAlbums;

inline std::string trackName(int n, int artist, int title, const char* ext = nullptr) {
    static const char* const exts[] = {"mp3", "mp3", "mp3", "mp3", "mp3", "mp3", "mp3", "flac", "wav", "m4a", "aiff"};
    char name[160];
    std::snprintf(name, sizeof name, "%02d Artist %d - Title %d (Extended Mix).%s", n % 100, artist, title,
                  ext ? ext : exts[title % std::size(exts)]);
    return name;
}

// Files, genres, artists per genre, albums per artist.
struct TreeShape {
    int files = kFiles, genres = kGenres, artists = kArtists, albums = kAlbums;
};
// Fills one new file (else it stays empty; the tree is then all MP3 files).
using WriteFile = void (*)(int fd, int artist, int n, int album);

// The folder given on the command line, else $TMPDIR or /tmp, + "/cratel-bench-tree".
inline std::string benchFolder(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    return argc > 1 ? argv[1] : std::string(tmp && *tmp ? tmp : "/tmp") + "/cratel-bench-tree";
}

inline void makeTree(const std::string& root, const TreeShape& shape = {}, WriteFile write = nullptr) {
    const std::string done = root + "/.complete";
    struct stat st {};
    if (::stat(done.c_str(), &st) == 0) return;
    std::printf("creating %d files in %s ...\n", shape.files, root.c_str());
    std::fflush(stdout);
    const int albums = shape.genres * shape.artists * shape.albums;
    int made = 0;
    for (int a = 0; a < albums; ++a) {
        const int g = a / (shape.artists * shape.albums), artist = a / shape.albums, album = a % shape.albums;
        const std::string folder = root + "/Genre " + std::to_string(g) + "/Artist " + std::to_string(artist) +
                                   "/Album " + std::to_string(album);
        files::makeFolders(folder);
        const int count = (shape.files - made) / (albums - a);
        for (int i = 0; i < count; ++i, ++made) {
            const std::string path = folder + "/" + trackName(i + 1, artist, made, write ? "mp3" : nullptr);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) continue;
            if (write) write(fd, artist, made, album);
            ::close(fd);
        }
    }
    std::ofstream(done) << "ok\n";
}

}  // namespace cratel::bench
