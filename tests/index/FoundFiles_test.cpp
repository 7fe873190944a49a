#include "main/index/FoundFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace cratel;

// Enough files to fill several blocks of paths and of entries: each reads back as added.
TEST(FoundFiles, KeepsEveryFileAcrossBlocks) {
    FoundFiles found;
    const auto pathOf = [](int i) { return "/music/" + std::string(static_cast<size_t>(i % 300), 'x') + std::to_string(i); };
    constexpr int kFiles = 70'000;
    for (int i = 0; i < kFiles; ++i) found.add(pathOf(i), static_cast<uint8_t>(i % 13), i, -i);
    ASSERT_EQ(found.size(), static_cast<size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        const FoundFiles::File& f = found[static_cast<size_t>(i)];
        ASSERT_EQ(f.path(), pathOf(i));
        EXPECT_EQ(f.format, i % 13);
        EXPECT_EQ(f.size, i);
        EXPECT_EQ(f.mtime, -i);
    }
}
