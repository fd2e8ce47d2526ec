// The arena's blocks: the big ones come from the block source in use when
// they are taken and go back to that same source; a small arena stays on the
// heap until its blocks are big; a source without room leaves the arena as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "types/Arena.h"

namespace {

using TBlocks = std::vector<std::pair<void*, std::size_t>>;
TBlocks Taken;
TBlocks Given;

void* CountingTake(std::size_t size) {
  void* block = ::operator new(size);
  Taken.emplace_back(block, size);
  return block;
}

void CountingGive(void* block, std::size_t size) {
  Given.emplace_back(block, size);
  ::operator delete(block);
}

void* NoRoom(std::size_t) { throw std::bad_alloc(); }
void NothingToGive(void*, std::size_t) { ADD_FAILURE() << "a block went back to a source that gave none"; }

constexpr TBlockSource Counting{CountingTake, CountingGive};
constexpr TBlockSource Empty{NoRoom, NothingToGive};

TBlocks Sorted(TBlocks blocks) {
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

class ArenaTest : public testing::Test {
 protected:
  void SetUp() override {
    Taken.clear();
    Given.clear();
    Previous = SetBlockSource(Counting);
  }
  void TearDown() override { SetBlockSource(Previous); }
  TBlockSource Previous{};
};

TEST_F(ArenaTest, BigBlocksComeFromTheSourceAndGoBackToIt) {
  TArena arena;
  arena.Allocate(16, 8);
  ASSERT_EQ(Taken.size(), 1u);
  EXPECT_EQ(Taken[0].second, TArena::LargestBlockSize);

  // A request bigger than a block gets one of its own, aligned as asked.
  const TArena::TMark mark = arena.Mark();
  void* big = arena.Allocate(TArena::LargestBlockSize + 1, 64);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 64, 0u);
  ASSERT_EQ(Taken.size(), 2u);
  EXPECT_GE(Taken[1].second, TArena::LargestBlockSize + 1);
  arena.RewindTo(mark);
  EXPECT_EQ(Given, TBlocks{Taken[1]});

  // Blocks taken before the source changed still go back where they came from.
  arena.Allocate(TArena::LargestBlockSize + 1, 64);
  SetBlockSource(Previous);
  arena.Allocate(TArena::LargestBlockSize / 2, 8);  // a new block, from the heap
  ASSERT_EQ(Taken.size(), 3u);
  arena.Release();
  EXPECT_EQ(Sorted(Given), Sorted(Taken));
  EXPECT_EQ(arena.Reserved(), 0u);
}

TEST_F(ArenaTest, SmallArenaReachesTheSourceOnlyWithBigBlocks) {
  TArena arena(4096);
  arena.Allocate(100, 8);
  EXPECT_EQ(arena.Reserved(), 4096u);
  std::size_t heap = 0;
  while (Taken.empty()) {
    heap = arena.Reserved();
    arena.Allocate(1000, 8);
  }
  EXPECT_GE(heap, TArena::LargestBlockSize / 2);
  ASSERT_EQ(Taken.size(), 1u);
  EXPECT_EQ(Taken[0].second, TArena::LargestBlockSize);
  EXPECT_EQ(arena.Reserved(), heap + TArena::LargestBlockSize);
}

TEST_F(ArenaTest, SourceWithoutRoomLeavesTheArenaAsItWas) {
  TArena arena;
  SetBlockSource(Empty);
  EXPECT_THROW(arena.Allocate(16, 8), std::bad_alloc);
  EXPECT_EQ(arena.Reserved(), 0u);

  SetBlockSource(Counting);
  const char* kept = arena.Copy("kept");
  for (int i = 0; i < 7; ++i) arena.Allocate(TArena::LargestBlockSize / 8, 8);  // the block nearly full
  const TArena::TMark before = arena.Mark();
  SetBlockSource(Empty);
  EXPECT_THROW(arena.Allocate(TArena::LargestBlockSize, 8), std::bad_alloc);      // a block of its own
  EXPECT_THROW(arena.Allocate(TArena::LargestBlockSize / 4 - 64, 8), std::bad_alloc);  // the next block
  const TArena::TMark after = arena.Mark();
  EXPECT_EQ(after.Block, before.Block);
  EXPECT_EQ(after.Position, before.Position);
  EXPECT_EQ(after.LargeCount, before.LargeCount);
  EXPECT_EQ(arena.Reserved(), TArena::LargestBlockSize);
  EXPECT_STREQ(kept, "kept");
  EXPECT_STREQ(arena.Copy("more"), "more");  // the block in use still serves

  SetBlockSource(Counting);
  arena.Release();
  EXPECT_EQ(Sorted(Given), Sorted(Taken));
}

// Big tables of zero bytes: from the source when big, zeroed here unless
// the source says its blocks come zeroed, and given back to their source.
TEST_F(ArenaTest, ZeroedBlocksAreZeroAndGoBackToTheirSource) {
  auto filledTake = [](std::size_t size) {
    void* block = CountingTake(size);
    std::fill_n(static_cast<unsigned char*>(block), size, 0xAB);
    return block;
  };
  auto allZero = [](const TZeroedBlock& block) {
    const auto* bytes = static_cast<const unsigned char*>(block.Start);
    return std::all_of(bytes, bytes + block.Size, [](unsigned char c) { return c == 0; });
  };
  SetBlockSource({filledTake, CountingGive});
  const TZeroedBlock big = TakeZeroedBlock((std::size_t{1} << 20) + 64);
  const TZeroedBlock small = TakeZeroedBlock(4096);
  ASSERT_EQ(Taken.size(), 1u);  // the small one came from calloc
  EXPECT_TRUE(allZero(big));
  EXPECT_TRUE(allZero(small));
  big.Give(big.Start, big.Size);
  small.Give(small.Start, small.Size);
  EXPECT_EQ(Given, Taken);

  // A source of zeroed blocks is trusted: nothing is written.
  SetBlockSource({filledTake, CountingGive, true});
  const TZeroedBlock trusted = TakeZeroedBlock(std::size_t{1} << 20);
  EXPECT_EQ(static_cast<const unsigned char*>(trusted.Start)[0], 0xAB);
  trusted.Give(trusted.Start, trusted.Size);
}

}  // namespace
