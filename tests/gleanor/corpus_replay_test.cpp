// Feeds every file of the fuzz corpus through the fuzz entry function, so
// that inputs found by fuzzing stay fixed in the normal test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gleanor_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(CorpusReplay, EveryCorpusFileRunsCleanlyAndLeavesNothingStored) {
  namespace fs = std::filesystem;
  const fs::path dir(GLEANOR_FUZZ_CORPUS_DIR);
  ASSERT_TRUE(fs::is_directory(dir));
  int64_t before = GleanorInternalStoredIds();
  int64_t held = GleanorInternalHeldArrays();
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  EXPECT_GT(files, 0u);
  EXPECT_EQ(GleanorInternalStoredIds(), before);
  EXPECT_EQ(GleanorInternalHeldArrays(), held);
}
