// The page operations never reach past the board's window: two boards whose windows lie back to
// back in the address space, the second holding a marker, and pages that lie partly or wholly
// past the first window's end (10-bit pages 2 and 3, the memory base on page 3).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <vector>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/draw/binarize.h"
#include "lib/draw/frame_copy.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using board::kPageSize;
using board::kWindowSize;

constexpr uint8_t kPixel = 0x11;      // every byte of the first board
constexpr uint8_t kMarker = 0xA5;     // every byte of the second
constexpr uint8_t kGuard = 0x5C;      // the destination before the call
constexpr int32_t kThreshold = 0x80;  // below the marker, above the first board's pixels

sim::MachineConfig twoBoards() {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.boardCount = 2;
  return config;
}

// How the memory base came to lie on a page: set by a program that mapped the window itself (the
// access page in register 1 tells where), or moved inside the window the library mapped.
enum class Binding { Program, LibraryWindow };

class WindowEdge : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    library.bind(0);
    saved = library.state().frame;
    savedWindow = library.state().mappedWindow;
    // The two windows moved side by side into one reserved range.
    span = static_cast<uint8_t*>(
        ::mmap(nullptr, 2 * kWindowSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(span, MAP_FAILED);
    for (uint32_t i = 0; i < 2; ++i) {
      uint8_t* window = store.machine().mapWindow(i);
      ASSERT_NE(window, nullptr);
      ASSERT_NE(
          ::mremap(window, kWindowSize, kWindowSize, MREMAP_MAYMOVE | MREMAP_FIXED, span + i * kWindowSize),
          MAP_FAILED);
    }
    std::fill_n(span, kWindowSize, kPixel);
    std::fill_n(span + kWindowSize, kWindowSize, kMarker);
  }
  void TearDown() override {
    library.state().frame = saved;  // the library's own window, released by the fixture
    library.state().mappedWindow = savedWindow;
    if (span != MAP_FAILED && span != nullptr) ::munmap(span, 2 * kWindowSize);
  }

  // The base on `page` of the first window, and register 1 as given.
  void place(Binding binding, uint32_t page, uint8_t register1) {
    LibraryState& s = library.state();
    store.setReg(1, register1);
    if (binding == Binding::Program) {
      s.mappedWindow = 0;
      setAccessFrame(s, reinterpret_cast<uintptr_t>(span) + page * kPageSize, saved.ioBase,
                     saved.driverHandle);
    } else {
      s.mappedWindow = reinterpret_cast<uintptr_t>(span);
      s.frame.memoryBase = s.mappedWindow + page * kPageSize;
    }
  }

  SimStore store{twoBoards()};
  SimLibrary library{store, GetParam()};
  AccessFrame saved;
  uintptr_t savedWindow = 0;
  uint8_t* span = nullptr;
};

// Lines [first, first + count) of the output hold the first board's bytes, the rest the guard.
void expectLines(const std::vector<uint8_t>& out, size_t pitch, size_t lineBytes, int32_t first,
                 int32_t count, uint8_t copied) {
  for (int32_t y = 0; y < 500; ++y) {
    const bool inside = y >= first && y < first + count;
    const auto line = out.begin() + static_cast<ptrdiff_t>(y * pitch);
    ASSERT_TRUE(std::all_of(line, line + static_cast<ptrdiff_t>(lineBytes),
                            [&](uint8_t b) { return b == (inside ? copied : kGuard); }))
        << "line " << y;
  }
}

TEST_P(WindowEdge, CopyReadsOnlyTheLinesInsideTheWindow) {
  struct Case {
    Binding binding;
    uint32_t basePage;
    bool tenBit;
    int32_t page;
    int32_t result, linesCopied;
  };
  const Case cases[] = {
      {Binding::Program, 0, true, 1, 0x100000, 500},  // the window's second half, its last line inside
      {Binding::Program, 0, true, 2, 0x200000, 0},    // starts at the window's end
      {Binding::Program, 0, true, 3, 0x300000, 0},
      {Binding::Program, 3, false, 0, 0, 500},  // 500 lines of 1024 bytes fit a page
      {Binding::Program, 3, false, 1, 0x80000, 0},
      {Binding::Program, 3, true, 0, 0, 256},  // 256 lines of 2048 bytes fill the last page
      {Binding::LibraryWindow, 3, true, 0, 0, 256},
      {Binding::LibraryWindow, 3, false, 2, 0x100000, 0},
      {Binding::LibraryWindow, 0, true, 2, 0x200000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "binding " << int(c.binding) << " base page " << c.basePage
                                    << " 10-bit " << c.tenBit << " page " << c.page);
    // The access page says where a program's base lies; the library's own window ignores it.
    const uint8_t accessPage = c.binding == Binding::Program ? static_cast<uint8_t>(c.basePage) : 0;
    place(c.binding, c.basePage, static_cast<uint8_t>(accessPage | (c.tenBit ? board::kTenBitPrecision : 0)));
    const size_t lineBytes = c.tenBit ? 1280 : 640;
    std::vector<uint8_t> out(500 * lineBytes, kGuard);
    EXPECT_EQ(copyPage(library.state(), c.page, out.data(), 0), c.result);
    EXPECT_EQ(std::count(out.begin(), out.end(), kMarker), 0);
    expectLines(out, lineBytes, lineBytes, 0, c.linesCopied, kPixel);
  }
}

TEST_P(WindowEdge, BinarisationReadsOnlyTheLinesInsideTheWindow) {
  struct Case {
    Binding binding;
    uint32_t basePage;
    uint8_t register1;  // in 10-bit precision binarisation still reads bytes
    int32_t page;
    int32_t firstLine, lines;
  };
  const Case cases[] = {
      {Binding::Program, 0, board::kTenBitPrecision, 2, 0, 500},
      {Binding::Program, 0, board::kTenBitPrecision, 3, 0, 500},
      {Binding::Program, 3, 3, 0, 0, 500},
      {Binding::Program, 3, 3, 1, 0, 0},
      {Binding::Program, 3, 3, 2, 0, 0},
      {Binding::Program, 3, 3, -1, 0, 500},  // the window's third page, before the base
      {Binding::Program, 0, 0, -1, 0, 0},    // before the window
      {Binding::Program, 0, 0, 4, 0, 0},
      {Binding::LibraryWindow, 3, 0, 1, 0, 0},
      {Binding::LibraryWindow, 3, board::kTenBitPrecision, 0, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "binding " << int(c.binding) << " base page " << c.basePage << " page "
                                    << c.page);
    place(c.binding, c.basePage, c.register1);
    for (const int32_t step : {0, -1}) {
      const size_t lineBytes = step == -1 ? 80 : 640;
      std::vector<uint8_t> out(500 * lineBytes, kGuard);
      EXPECT_EQ(binarizePage(library.state(), kThreshold, c.page, out.data(), step),
                static_cast<int32_t>(static_cast<uint32_t>(c.page) * kPageSize));
      // The first board's pixels lie below the threshold: a line read from it is all zeros; a
      // marker read would have set bits or bytes.
      expectLines(out, lineBytes, lineBytes, c.firstLine, c.lines, 0x00);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WindowEdge, testing::Bool(),
                         [](const auto& info) { return info.param ? "Nt" : "Direct"; });

}  // namespace
}  // namespace tessel::test
