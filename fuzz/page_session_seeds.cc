// Turns page sessions written as JSON (fuzz/corpus/page_session/*.json)
// into the page-session fuzzer's bytes, one file per session, named after
// it, in the output folder:
//
//   page_session_seeds OUT_DIR SESSION.json...
//
// Each session must read back from its bytes unchanged.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PageSession.h"

namespace {

void Encode(const std::filesystem::path& source, const std::filesystem::path& out_dir) {
  std::ifstream in(source);
  const fuzz::Session session = fuzz::SessionFromJson(nlohmann::ordered_json::parse(in));
  const std::vector<uint8_t> bytes = fuzz::WriteSession(session);
  if (!(fuzz::ReadSession(bytes.data(), bytes.size()) == session)) {
    throw std::runtime_error("does not read back as written");
  }
  std::ofstream out(out_dir / source.stem(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot be written out");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR SESSION.json...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  std::filesystem::create_directories(out_dir);
  for (int i = 2; i < argc; ++i) {
    try {
      Encode(argv[i], out_dir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
      return 1;
    }
  }
  return 0;
}
