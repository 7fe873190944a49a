/*
 * Checks how folder settings turn into the roots to walk and the paths to leave out. Most tests
 * fill an Inputs by hand and compare the Scope that compute returns, so they work on path strings
 * alone. The helpers standardize, isUnder and owningRoot are tested on literal paths, and the last
 * test goes through currentRoots with real Prefs in an isolated home.
 */
#include "main/index/IndexRoots.h"

#include <gtest/gtest.h>

#include "main/core/Prefs.h"
#include "support/TempDir.h"

using namespace cratel;
using namespace cratel::IndexRoots;
using Roots = std::vector<std::string>;

namespace {

// The home is fixed so that "~" has a known expansion; every other field keeps its default until a
// test sets it.
Inputs inputs(Roots folders, Roots excluded = {}) {
    Inputs in;
    in.folders = std::move(folders);
    in.excluded = std::move(excluded);
    in.home = "/home/a";
    return in;
}

}  // namespace

TEST(IndexRoots, NoRootsStillHaveTheFixedExclusions) {
    const Scope scope = compute(inputs({}));
    EXPECT_TRUE(scope.roots.empty());
    for (const auto& x : systemExclusions()) EXPECT_TRUE(scope.excluded.contains(x)) << x;
    EXPECT_TRUE(scope.excluded.contains("/home/a/.local/share/Trash"));
    EXPECT_TRUE(scope.excluded.contains("/home/a/.Trash"));
    EXPECT_FALSE(scope.excluded.contains("/home"));
    EXPECT_FALSE(scope.excluded.contains("/srv"));
}

TEST(IndexRoots, NestedRootsStayOnlyWhereTheOuterWalkDoesNotReach) {
    struct Case {
        const char* name;
        Inputs in;
        Roots roots;
    };
    Inputs wholeDisk = inputs({"/home/a/Music", "/mnt/data/Music", "/home/a/.sets", "/home/a/Tools.app/Loops"});
    wholeDisk.wholeDisk = true;
    wholeDisk.externalDrives = true;
    wholeDisk.volumes = {"/media/a/USB"};
    // Copied after all other fields are set, so the two cases differ in this flag alone:
    // /media/a/USB drops out, while /mnt/data/Music stays because it is listed as a folder.
    Inputs drivesOff = wholeDisk;
    drivesOff.externalDrives = false;
    const Case cases[] = {
        {"outer folder reaches the inner one", inputs({"/home/a/Music", "/home/a/Music/Sets"}), {"/home/a/Music"}},
        {"an excluded inner folder is its own root",
         inputs({"/home/a/Music/Sets", "/home/a/Music"}, {"/home/a/Music/Sets"}),
         {"/home/a/Music", "/home/a/Music/Sets"}},
        {"an exclusion above the inner root also counts",
         inputs({"/home/a/Music", "/home/a/Music/Old/Sets"}, {"/home/a/Music/Old/"}),
         {"/home/a/Music", "/home/a/Music/Old/Sets"}},
        {"duplicates and trailing separators",
         inputs({"/home/a/Music/", "/home/a/Music", "~/Music"}),
         {"/home/a/Music"}},
        // "/" reaches ordinary folders in the home folder, but not volumes, system folders,
        // hidden folders or packages: those stay roots of their own.
        {"whole disk", wholeDisk, {"/", "/home/a/.sets", "/home/a/Tools.app/Loops", "/media/a/USB", "/mnt/data/Music"}},
        {"whole disk without drives", drivesOff, {"/", "/home/a/.sets", "/home/a/Tools.app/Loops", "/mnt/data/Music"}},
    };
    // Vector equality also checks order: the folders Music/Sets, Music come back as Music,
    // Music/Sets.
    for (const auto& c : cases) EXPECT_EQ(compute(c.in).roots, c.roots) << c.name;
}

TEST(IndexRoots, NonLocalMountsAreExcludedOnlyBelowTheWholeDisk) {
    Inputs in = inputs({"/home/a/Music"});
    // "/" is in the list to show that a non-local root mount doesn't exclude the whole disk.
    in.nonLocalMounts = {"/home/a/nas", "/run/user/1000/gvfs", "/"};
    EXPECT_FALSE(compute(in).excluded.contains("/home/a/nas"));
    in.wholeDisk = true;
    const Scope scope = compute(in);
    EXPECT_TRUE(scope.excluded.contains("/home/a/nas"));
    EXPECT_FALSE(scope.excluded.contains("/"));
    EXPECT_EQ(scope.roots, Roots{"/"});
}

TEST(IndexRoots, StandardizesPaths) {
    // In "/a/./b//c/../d" the "." and the empty part drop out and ".." removes "c", leaving
    // "/a/b/d". A ".." at the top stays at "/", and "~" expands only when it is the whole first
    // component.
    const std::pair<const char*, const char*> cases[] = {
        {"~/Music/", "/home/a/Music"}, {"~", "/home/a"},           {"/a/./b//c/../d", "/a/b/d"},
        {"/", "/"},                    {"/..", "/"},               {"//", "/"},
        {"/a/b/..", "/a"},             {"~user/x", "~user/x"},     {"/a/~/b", "/a/~/b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(standardize(in, "/home/a"), out) << in;
}

TEST(IndexRoots, ContainmentAndOwningRoot) {
    EXPECT_TRUE(isUnder("/a/b", "/a"));
    // Containment is strict: a path is not under itself.
    EXPECT_FALSE(isUnder("/a", "/a"));
    EXPECT_FALSE(isUnder("/ab", "/a"));
    EXPECT_TRUE(isUnder("/anything", "/"));
    EXPECT_FALSE(isUnder("/", "/"));

    const Roots roots = {"/", "/a/b", "/x"};
    // The longest matching root wins, so "/a/b" beats "/". The result is a pointer, null when no
    // root matches, and may be dereferenced only where a match is certain.
    EXPECT_EQ(*owningRoot("/a/b/c.mp3", roots), "/a/b");
    EXPECT_EQ(*owningRoot("/a/bc.mp3", roots), "/");
    // Unlike isUnder, a root owns its own path.
    EXPECT_EQ(*owningRoot("/a/b", Roots{"/a/b"}), "/a/b");
    EXPECT_EQ(owningRoot("/y/z.mp3", Roots{"/a/b", "/x"}), nullptr);
    const Roots same = {"/m", "/m"};
    // Comparing addresses shows that the result points into the vector passed in, which must
    // outlive it.
    EXPECT_EQ(owningRoot("/m/x", same), &same[0]) << "the earlier of equal length wins";
}

TEST(IndexRoots, CurrentRootsReadTheSettings) {
    cratel::testing::IsolatedHome home;
    Prefs& prefs = home.prefs();
    prefs.folders = {"~/Music", home.home() + "/Music/Sets/"};
    prefs.excluded = {"~/Music/Sets"};
    // Both switches are set explicitly, so neither "/" nor a mounted volume can join the expected
    // roots.
    prefs.searchWholeMac = false;
    prefs.includeExternalDrives = false;
    const Scope scope = currentRoots(prefs);
    EXPECT_EQ(scope.roots, (Roots{home.home() + "/Music", home.home() + "/Music/Sets"}));
    EXPECT_TRUE(scope.excluded.contains(home.home() + "/Music/Sets"));
}
