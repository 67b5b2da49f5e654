/*
 * Checks a growable memory stream through its size, position and capacity, which together decide
 * what each read, write and seek may do. Most cases fill a small stream, move the position and
 * compare the figures and bytes afterwards. Failures are seen either as a result or, through
 * Caught, as an exception that carries the figures at that moment. A refusing heap stands in for
 * memory running out.
 */
#include "base/BasicStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/RefusingHeap.h"

namespace {

// A full stream of capacity bytes with the position at its end.
CBasicStream *FullStream(uint32_t capacity) {
  CBasicStream *stream = new CBasicStream(capacity, nullptr);
  std::string data(capacity, 'x');
  EXPECT_TRUE(stream->Write(data.data(), capacity));
  return stream;
}

// Returns a copy of the exception so that its fields can be checked after the catch. The action is
// a plain function pointer, so a lambda passed here cannot capture and gets the stream as its
// argument.
EBasicStream Caught(void (*action)(CBasicStream *), CBasicStream *stream) {
  try {
    action(stream);
  } catch (EBasicStream &e) {
    return e;
  }
  ADD_FAILURE() << "no EBasicStream raised";
  // Reached only after the failure is recorded; the zeros just give the caller something to
  // compare.
  return EBasicStream(0, 0, 0, 0, 0);
}

}  // namespace

TEST(BasicStream, NewStreamIsEmpty) {
  CBasicStream stream(4096, nullptr);
  EXPECT_EQ(0u, stream.GetSize());
  EXPECT_EQ(0u, stream.GetPosition());
  EXPECT_EQ(4096u, stream.GetCapacity());
  EXPECT_EQ(512u, stream.GrowthStep);
  EXPECT_FALSE(stream.ThrowOnError);
  char buffer[4];
  EXPECT_EQ(0u, stream.Read(buffer, 4));
  // GetChar has no spare value to report an empty stream, so it raises even while ThrowOnError is
  // false.
  EBasicStream e = Caught([](CBasicStream *s) { s->GetChar(); }, &stream);
  EXPECT_EQ(1u, e.Code);
  EXPECT_EQ(4096u, e.Capacity);
  EXPECT_EQ(0u, e.Size);
  EXPECT_EQ(0u, e.Position);
  EXPECT_EQ(1u, e.Length);
}

TEST(BasicStream, GrowthFigures) {
  struct Case {
    uint32_t length;  // 0 means PutChar
    uint32_t capacity;
    // Each stream starts full at 16 bytes. Adding 10 needs 26, and one step of 512 gives 528;
    // adding 600 exceeds a step, so the capacity becomes exactly 616.
    uint32_t size;
  } cases[] = {{10, 528, 26}, {600, 616, 616}, {0, 528, 17}};
  for (const Case &c : cases) {
    CBasicStream *stream = FullStream(16);
    if (c.length == 0) {
      stream->PutChar('y');
    } else {
      std::string data(c.length, 'y');
      EXPECT_TRUE(stream->Write(data.data(), c.length));
    }
    EXPECT_EQ(c.capacity, stream->GetCapacity()) << c.length;
    EXPECT_EQ(c.size, stream->GetSize()) << c.length;
    EXPECT_EQ(0, std::memcmp(stream->GetBuffer(), std::string(16, 'x').data(), 16));
    delete stream;
  }
}

TEST(BasicStream, GrowthKeepsOffsetsAndBytes) {
  CBasicStream stream(8, nullptr);
  ASSERT_TRUE(stream.Write("abcdefgh", 8));
  ASSERT_TRUE(stream.Seek(CBasicStream::SeekBegin, 3));
  // Writing past the capacity from the middle: the block grows, the data
  // before the position is intact, the size follows the new end.
  ASSERT_TRUE(stream.Write("0123456789", 10));
  // The new end is 3 + 10 = 13, so the old bytes from offset 3 on are overwritten and not moved
  // along.
  EXPECT_EQ(13u, stream.GetSize());
  EXPECT_EQ(13u, stream.GetPosition());
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), "abc0123456789", 13));
}

TEST(BasicStream, AdoptedBlockIsFullOfData) {
  // Allocated with malloc and not freed here, because the stream takes the block over.
  char *block = static_cast<char *>(std::malloc(8));
  std::memcpy(block, "ABCDEFGH", 8);
  CBasicStream stream(8, block);
  EXPECT_EQ(8u, stream.GetSize());
  // Unlike a stream filled by writing, an adopted one starts at position 0, so the next write
  // lands on the existing data and the size stays 8.
  EXPECT_EQ(0u, stream.GetPosition());
  ASSERT_TRUE(stream.Write("xyz", 3));
  EXPECT_EQ(8u, stream.GetSize());
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), "xyzDEFGH", 8));
}

TEST(BasicStream, ShortRead) {
  CBasicStream stream(16, nullptr);
  ASSERT_TRUE(stream.Write("0123456789", 10));
  ASSERT_TRUE(stream.Seek(CBasicStream::SeekBegin, 4));
  char buffer[20];
  // From position 4 of 10 bytes only 6 are left, and without ThrowOnError they are delivered as a
  // short read.
  EXPECT_EQ(6u, stream.Read(buffer, 20));
  EXPECT_EQ(0, std::memcmp(buffer, "456789", 6));

  ASSERT_TRUE(stream.Seek(CBasicStream::SeekBegin, 4));
  stream.ThrowOnError = true;
  EBasicStream e = Caught(
      [](CBasicStream *s) {
        char b[20];
        s->Read(b, 20);
      },
      &stream);
  // The same short read now raises code 2 with the length asked for, and the position stays at 4
  // so that the caller can try again.
  EXPECT_EQ(2u, e.Code);
  EXPECT_EQ(4u, e.Position);
  EXPECT_EQ(20u, e.Length);
  EXPECT_EQ(10u, e.Size);
  EXPECT_EQ(4u, stream.GetPosition());

  // At the data end a read is simply empty, even with ThrowOnError.
  ASSERT_TRUE(stream.Seek(CBasicStream::SeekEnd, 0));
  EXPECT_EQ(0u, stream.Read(buffer, 5));
}

TEST(BasicStream, Seek) {
  CBasicStream stream(32, nullptr);
  ASSERT_TRUE(stream.Write("0123456789ABCDEF", 16));
  stream.Rewind();
  EXPECT_TRUE(stream.Seek(CBasicStream::SeekEnd, 0));
  EXPECT_EQ(16u, stream.GetPosition());
  // An offset from the end counts backwards: 16 - 6 = 10. That is why -1 from the end is refused
  // below, as it would mean 17.
  EXPECT_TRUE(stream.Seek(CBasicStream::SeekEnd, 6));
  EXPECT_EQ(10u, stream.GetPosition());
  EXPECT_FALSE(stream.Seek(CBasicStream::SeekBegin, 17));  // past the data end
  EXPECT_FALSE(stream.Seek(CBasicStream::SeekCurrent, -11));
  EXPECT_FALSE(stream.Seek(CBasicStream::SeekEnd, -1));
  // None of the three refused seeks moved the position.
  EXPECT_EQ(10u, stream.GetPosition());
  stream.Rewind();
  char buffer[8];
  ASSERT_EQ(8u, stream.Read(buffer, 8));
  EXPECT_TRUE(stream.Seek(CBasicStream::SeekCurrent, -8));
  EXPECT_EQ(0u, stream.GetPosition());
}

TEST(BasicStream, SetSizeAndCapacity) {
  CBasicStream stream(16, nullptr);
  ASSERT_TRUE(stream.Write("0123456789", 10));
  // The size cannot pass the capacity of 16; SetSize refuses and does not grow the block.
  EXPECT_FALSE(stream.SetSize(17));
  EXPECT_EQ(10u, stream.GetSize());
  stream.Rewind();
  EXPECT_TRUE(stream.SetSize(0));
  EXPECT_EQ(0u, stream.GetSize());
  EXPECT_EQ(16u, stream.GetCapacity());

  ASSERT_TRUE(stream.Write("0123456789", 10));  // position 10
  // Shrinking below the data cuts the size and pulls the position back from 10 to 6, so neither
  // points past the block.
  ASSERT_TRUE(stream.SetCapacity(6));
  EXPECT_EQ(6u, stream.GetCapacity());
  EXPECT_EQ(6u, stream.GetSize());
  EXPECT_EQ(6u, stream.GetPosition());
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), "012345", 6));
}

TEST(BasicStream, GrowthFailure) {
  CBasicStream stream(4, nullptr);
  ASSERT_TRUE(stream.Write("abcd", 4));
  // Created after the first write, so the stream has its block and only growth is refused.
  RefusingHeap refusing;

  EXPECT_FALSE(stream.Write("e", 1));
  EXPECT_EQ(4u, stream.GetSize());
  EXPECT_FALSE(stream.SetCapacity(100));
  EXPECT_EQ(4u, stream.GetCapacity());

  // PutChar returns nothing, so a failed growth raises even with ThrowOnError off, while Write
  // above reported the same failure as false.
  EBasicStream e = Caught([](CBasicStream *s) { s->PutChar('e'); }, &stream);
  EXPECT_EQ(255u, e.Code);
  EXPECT_EQ(4u, e.Capacity);
  EXPECT_EQ(4u, e.Size);
  EXPECT_EQ(4u, e.Position);
  EXPECT_EQ(1u, e.Length);

  stream.ThrowOnError = true;
  e = Caught([](CBasicStream *s) { s->Write("efg", 3); }, &stream);
  EXPECT_EQ(255u, e.Code);
  EXPECT_EQ(3u, e.Length);
  // After all the failed attempts the old block and its bytes are still in place.
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), "abcd", 4));
}

TEST(BasicStream, StreamWithoutBlockNeverWritesThroughIt) {
  std::unique_ptr<CBasicStream> made;
  {
    // The refusal lasts only for this scope: the constructor gets no block, but the writes further
    // down can allocate. The unique_ptr lets the stream outlive the scope.
    RefusingHeap refusing(RefusingHeap::NewBlocks);
    made.reset(new CBasicStream(64, nullptr));
  }
  CBasicStream &stream = *made;
  EXPECT_EQ(nullptr, stream.GetBuffer());
  EXPECT_EQ(0u, stream.GetSize());
  char buffer[4];
  EXPECT_EQ(0u, stream.Read(buffer, 4));
  EXPECT_THROW(stream.GetChar(), EBasicStream);
  // Growing gives it a block of its own.
  EXPECT_TRUE(stream.Write("ab", 2));
  stream.PutChar('c');
  EXPECT_EQ(3u, stream.GetSize());
  EXPECT_EQ(0, std::memcmp(stream.GetBuffer(), "abc", 3));
}

TEST(BasicStream, OneByteOperations) {
  CBasicStream stream(2, nullptr);
  stream.PutChar('a');
  stream.PutChar('b');
  stream.PutChar('c');  // grows
  EXPECT_EQ(3u, stream.GetSize());
  stream.Rewind();
  EXPECT_EQ('a', stream.GetChar());
  EXPECT_EQ('b', stream.GetChar());
  EXPECT_FALSE(stream.AtEnd());
  EXPECT_EQ('c', stream.GetChar());
  EXPECT_TRUE(stream.AtEnd());
  EBasicStream e = Caught([](CBasicStream *s) { s->GetChar(); }, &stream);
  EXPECT_EQ(1u, e.Code);
  EXPECT_EQ(3u, e.Position);
}

// Writing bytes of the stream's own block: ranges may overlap, and a growth
// that moves the block must not leave the source behind.
TEST(BasicStream, WriteFromOwnBlock) {
  // For position 5 and length 10 the end is 15, past the capacity of 10, so the stream must grow
  // and still read its source as it was: 01234 followed by 0123456789.
  struct Case {
    uint32_t position, from, length;
    const char *expected;
  } cases[] = {
      {10, 0, 10, "01234567890123456789"},  // full: grows while copying
      {2, 0, 8, "0101234567"},              // overlapping, forward
      {0, 2, 8, "2345678989"},              // overlapping, backward
      {5, 0, 10, "012340123456789"},        // overlapping and growing
      {3, 3, 4, "0123456789"},              // onto itself
  };
  for (const Case &c : cases) {
    CBasicStream stream(10, nullptr);
    ASSERT_TRUE(stream.Write("0123456789", 10));
    ASSERT_TRUE(stream.Seek(CBasicStream::SeekBegin, static_cast<int32_t>(c.position)));
    // The source pointer is taken before the write and points into the block that growth may
    // replace.
    ASSERT_TRUE(stream.Write(stream.GetBuffer() + c.from, c.length));
    std::string expected = c.expected;
    EXPECT_EQ(expected, std::string(reinterpret_cast<char *>(stream.GetBuffer()), stream.GetSize()))
        << c.position << " " << c.from << " " << c.length;
    EXPECT_EQ(c.position + c.length, stream.GetPosition());
  }
}

// A long run of small appends: the figures stay those of stepped growth.
TEST(BasicStream, MillionsOfAppends) {
  CBasicStream stream(16, nullptr);
  for (uint32_t i = 0; i < 4000000; i++) stream.PutChar(static_cast<unsigned char>(i));
  EXPECT_EQ(4000000u, stream.GetSize());
  // Rounds the missing bytes up to whole steps: 3999984 bytes need 7813 steps of 512, which is
  // 4000256, and with the first 16 the capacity is 4000272.
  EXPECT_EQ(16u + (4000000u - 16u + 511u) / 512u * 512u, stream.GetCapacity());
  EXPECT_EQ(static_cast<unsigned char>(3999999u), stream.GetBuffer()[3999999]);
  EXPECT_TRUE(stream.SetCapacity(100));
  EXPECT_EQ(100u, stream.GetSize());
  EXPECT_EQ(static_cast<unsigned char>(99u), stream.GetBuffer()[99]);
}
