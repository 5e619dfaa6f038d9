// The arena the transfer threads copy range pieces into between two polls.
#include "cinder/cinderui/streaming/download/ChunkArena.h"

#include <gtest/gtest.h>

namespace ZEL {
namespace {

TEST(ChunkArenaTest, APieceGrowsOnlyWhileItIsTheLastOneAndTheBlockHasRoom)
{
    ChunkArena arena;
    uint8_t* first = arena.Take(100);
    EXPECT_EQ(arena.Extend(first, 100, 50), first + 100);
    uint8_t* second = arena.Take(10);
    EXPECT_EQ(second, first + 150);
    // The first piece is no longer the last one: growing it would run into the second.
    EXPECT_EQ(arena.Extend(first, 150, 1), nullptr);
    EXPECT_EQ(arena.Extend(second, 10, ChunkArena::kBlockSize), nullptr);
    // A piece of its own memory (larger than a block) does not grow.
    uint8_t* large = arena.Take(ChunkArena::kBlockSize + 1);
    EXPECT_EQ(arena.Extend(large, ChunkArena::kBlockSize + 1, 1), nullptr);
    // After a reset the blocks are used again from their start.
    arena.Reset();
    uint8_t* again = arena.Take(1);
    EXPECT_EQ(arena.Extend(again, 1, ChunkArena::kBlockSize - 1), again + 1);
    EXPECT_EQ(arena.Extend(again, ChunkArena::kBlockSize, 1), nullptr);
}

}  // namespace
}  // namespace ZEL
