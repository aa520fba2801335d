// The real QxRTCPlugin.so in the page host: a video element gets frames
// through the exported OnRTCVideoData and the host's snapshots show them.

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GraphicsHost.h"
#include "Host.h"
#include "TestPicture/I420Picture.h"
#include "ppapi/cpp/module.h"

namespace {

using OnRTCVideoDataFunction = void (*)(void*, int32_t, int32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                                        int32_t, int32_t, int32_t, int32_t);

// The plug-in exports only its entry points; with the stub engine adapters
// no sinker ever learns a video element's address. The test finds the
// element as a debugger would: through the library's own symbol table, to
// its module's record of live elements.
class PluginInternals {
 public:
  // RTLD_NOLOAD only returns a handle when the host has already loaded this library, so no second
  // copy is mapped. The handle adds one reference, which the destructor drops. The link map's
  // l_addr is the load base that Local adds to symbol values.
  explicit PluginInternals(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle_) dlinfo(handle_, RTLD_DI_LINKMAP, &link_map_);
  }
  ~PluginInternals() {
    if (handle_) dlclose(handle_);
  }

  // Looks only in the dynamic symbol table. Returns null if the library was not loaded or does not
  // export the name.
  void* Exported(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

  // The element object of a live element, or null. The module's class
  // information lives only inside the library, so the sanitizers' type
  // checks cannot follow this call and this look-up.
#if defined(__clang__)
  __attribute__((no_sanitize("function", "vptr")))
#endif
  void* Element(PP_Instance instance) const {
    // pp::Module::Get is not exported, so its mangled name is looked up in the static symbol table
    // and called to reach the module.
    auto module_get = reinterpret_cast<pp::Module* (*)()>(Local("_ZN2pp6Module3GetEv"));
    pp::Module* module = module_get ? module_get() : nullptr;
    if (!module) return nullptr;
    // The map is keyed by PP_Instance. The element pointer it holds is returned as the void* that
    // OnRTCVideoData takes first.
    auto found = module->current_instances_.find(instance);
    return found == module->current_instances_.end() ? nullptr : found->second;
  }

 private:
  // A function of the library that its version script keeps local.
  void* Local(const std::string& name) const {
    // Without the link map there is no load base to relocate a symbol value against.
    if (!link_map_) return nullptr;
    std::ifstream file(path_, std::ios::binary);
    // The whole file is read on each call. An unreadable file gives an empty vector, which the
    // size check below rejects.
    const std::vector<char> elf((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (elf.size() < sizeof(Elf64_Ehdr)) return nullptr;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(elf.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(elf.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
      // Only SHT_SYMTAB holds local symbols; dlsym sees just the dynamic table. A stripped library
      // has no such section, and the function falls through to null.
      if (sections[i].sh_type != SHT_SYMTAB) continue;
      // A symbol table's sh_link is the index of the section holding its names.
      const char* names = elf.data() + sections[sections[i].sh_link].sh_offset;
      const auto* symbols = reinterpret_cast<const Elf64_Sym*>(elf.data() + sections[i].sh_offset);
      for (size_t s = 0; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
        // Only function symbols match. The std::string is compared with the C string by content.
        if (ELF64_ST_TYPE(symbols[s].st_info) == STT_FUNC && name == names + symbols[s].st_name) {
          // In a shared object st_value is relative to the load base. For example, 0x1234 loaded
          // at base 0x7f0000000000 runs at 0x7f0000001234.
          return reinterpret_cast<void*>(link_map_->l_addr + symbols[s].st_value);
        }
      }
    }
    return nullptr;
  }

  std::string path_;
  void* handle_ = nullptr;
  link_map* link_map_ = nullptr;
};

struct Png {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;

  std::vector<int> Pixel(int32_t x, int32_t y) const {
    // Rows are packed at four bytes a pixel. In a 320-wide image, (160, 120) starts at byte (120 ×
    // 320 + 160) × 4 = 154240. Alpha is dropped.
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

// Any libpng failure returns a Png of width and height 0, so callers can catch it with a size
// assertion.
Png ReadPng(const std::string& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  // The format is set after begin_read, so finish_read converts any stored format to 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  png.width = static_cast<int32_t>(image.width);
  png.height = static_cast<int32_t>(image.height);
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for packed rows. On failure the partly filled buffer is
  // discarded.
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) png = Png{};
  return png;
}

// Within 3 of the expected RGB.
::testing::AssertionResult Near(const Png& png, int32_t x, int32_t y, std::vector<int> expected) {
  const std::vector<int> seen = png.Pixel(x, y);
  for (size_t i = 0; i < 3; ++i) {
    // Fails on the first channel off by more than 3, but the message shows all three.
    if (std::abs(seen[i] - expected[i]) > 3) {
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << seen[0] << "/" << seen[1] << "/"
                                           << seen[2] << ", expected " << expected[0] << "/" << expected[1] << "/"
                                           << expected[2];
    }
  }
  return ::testing::AssertionSuccess();
}

const std::vector<int> kBlack{0, 0, 0};
const std::vector<int> kRed{255, 0, 0};
const std::vector<int> kGreen{0, 255, 1};
const std::vector<int> kBlue{0, 0, 255};
const std::vector<int> kWhite{255, 255, 255};

class PluginLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name carries the process id, so concurrent runs do not share files. TearDown
    // removes it.
    directory_ = std::filesystem::temp_directory_path() / ("video-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
    ASSERT_TRUE(host_.LoadPlugin(QXRTC_PLUGIN_PATH, &error_)) << error_;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  Png Snapshot(PP_Instance video, const std::string& name) {
    const std::string path = (directory_ / name).string();
    // An empty string is success. On a failed write ReadPng gives a zero-sized Png, and the size
    // assertions catch it.
    EXPECT_EQ(host_.graphics()->WriteSnapshot(video, path), "");
    return ReadPng(path);
  }
  void WaitForSwaps() {
    const host::GraphicsHost::Counters& counters = host_.graphics()->counters();
    // Issued and completed swap counts are cumulative, so the wait ends once every swap issued so
    // far has completed.
    ASSERT_TRUE(host_.RunUntil([&] { return counters.swaps == counters.swaps_completed; }, std::chrono::seconds(10)));
  }

  host::Host host_;
  std::string error_;
  std::filesystem::path directory_;
};

TEST_F(PluginLibraryTest, FramesThroughTheExportedEntryReachTheSnapshot) {
  ASSERT_TRUE(host_.Embed({{"type", "application/x-rtc-engine"}, {"enginetype", "0"}}));
  const std::optional<PP_Instance> video =
      host_.Embed({{"type", "application/x-rtc-video"}, {"uid", "7"}, {"stream", "Cam"}});
  ASSERT_TRUE(video);
  // Before any frame arrives, the 320 × 240 view is expected to be black at its centre.
  host_.ChangeView(*video, 320, 240);
  const Png black = Snapshot(*video, "black.png");
  ASSERT_EQ(black.width, 320);
  ASSERT_EQ(black.height, 240);
  EXPECT_TRUE(Near(black, 160, 120, kBlack));

  // Built after SetUp loaded the plug-in, so RTLD_NOLOAD finds it.
  PluginInternals plugin(QXRTC_PLUGIN_PATH);
  auto on_video_data = reinterpret_cast<OnRTCVideoDataFunction>(plugin.Exported("OnRTCVideoData"));
  ASSERT_NE(on_video_data, nullptr);
  void* element = plugin.Element(*video);
  ASSERT_NE(element, nullptr) << "the module has no such element";

  // Turned a quarter clockwise: blue, red over white, green.
  const picture::I420Picture frame = picture::I420Picture::Quadrants(640, 480, 704, 352);
  // The strides 704 and 352 are wider than the widths 640 and 320, so the padding must be skipped.
  // The last argument is the rotation in degrees.
  on_video_data(element, frame.width(), frame.height(), frame.data_y(), frame.data_u(), frame.data_v(),
                frame.stride_y(), frame.stride_u(), frame.stride_v(), 90);
  // The call count is cumulative and no frame came before, so reaching 3 marks this frame's
  // uploads.
  ASSERT_TRUE(host_.RunUntil([&] { return host_.graphics()->GlCallCount("TexSubImage2D") == 3; },
                             std::chrono::seconds(10)));
  WaitForSwaps();
  const Png shown = Snapshot(*video, "frame.png");
  // The four points are the quadrant centres of 320 × 240.
  EXPECT_TRUE(Near(shown, 80, 60, kBlue));
  EXPECT_TRUE(Near(shown, 240, 60, kRed));
  EXPECT_TRUE(Near(shown, 80, 180, kWhite));
  EXPECT_TRUE(Near(shown, 240, 180, kGreen));

  // A lost context comes back black.
  const uint64_t contexts = host_.graphics()->counters().contexts_created;
  host_.LoseContext(*video);
  ASSERT_TRUE(host_.RunUntil([&] { return host_.graphics()->counters().contexts_created == contexts + 1; },
                             std::chrono::seconds(10)));
  WaitForSwaps();
  EXPECT_TRUE(Near(Snapshot(*video, "lost.png"), 240, 180, kBlack));

  host_.Remove(*video);
  host_.ShutdownModule();
}

}  // namespace
