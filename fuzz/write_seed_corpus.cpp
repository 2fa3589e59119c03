// Writes the fuzzer's seed corpus into the directory given: a file of every
// version the reader takes, made by the test fixture builders, packed and
// not, with every header flag the vertex records know.
#include <cstdio>
#include <string>

#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seed_corpus <directory>\n");
    return 2;
  }
  const std::string directory = argv[1];
  int failures = 0;
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = directory + "/" + name;
    if (!WriteBytes(std::u16string(path.begin(), path.end()), bytes)) ++failures;
  };
  for (uint32_t version = 6; version <= 33; ++version) {
    FxScene scene = SampleScene(version);
    const std::string tag = "v" + std::to_string(version);
    write(tag + ".tvx", BuildSectionFile(scene));
    scene.flags = 0x03;
    write(tag + "-normals-colors.tvx", BuildSectionFile(scene));
    if (version == 9 || version == 31) write(tag + "-packed.tvx", PackSectionFile(BuildSectionFile(scene)));
  }
  for (uint32_t flags : {0x00u, 0x05u, 0x0Au, 0x0Fu}) {
    const std::string tag = "v34-flags" + std::to_string(flags);
    write(tag + ".tvx", SampleChunkedFile(flags));
    if (flags == 0x0F) write(tag + "-packed.tvx", PackChunkedFile(SampleChunkedFile(flags)));
  }
  if (failures) std::fprintf(stderr, "write_seed_corpus: %d files not written into %s\n", failures, argv[1]);
  return failures ? 1 : 0;
}
