// The record of the run's files on real files: a file written is the run's by any
// spelling of its name, a file that another program made is not, and the structure
// file's name is the run's before any file stands there.

#include "console/created_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"

namespace brivel {
namespace {

namespace fs = std::filesystem;

class CreatedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // The process's own, so that two runs of the tests at once keep apart.
    dir_ = fs::temp_directory_path() /
           ("brivel-created-" + std::to_string(::getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "OUT");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(dir_);
  }

  /// Writes the new file `path` and records it.
  void write_new(const std::string& path) {
    TextWriter file;
    ASSERT_EQ(file.open_new(path), WriterOpen::kOpened) << path;
    ASSERT_TRUE(file.write("piece\n"));
    created_.record(file);
    ASSERT_EQ(file.commit(), WriterCommit::kCommitted);
  }

  CreatedFiles created_;

 private:
  fs::path start_;
  fs::path dir_;
};

TEST_F(CreatedFilesTest, AWrittenFileIsTheRunsByAnySpellingAndNoOtherIs) {
  EXPECT_FALSE(created_.contains("OUT\\A.mnu", false)) << "an empty record holds nothing";
  for (int i = 0; i < 500; ++i) write_new("OUT\\S" + std::to_string(i) + ".mnu");
  std::ofstream("OUT/THEIRS.mnu") << "theirs\n";
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(created_.contains("OUT\\S" + std::to_string(i) + ".mnu", true)) << i;
  }
  EXPECT_TRUE(created_.contains("out\\s7.MNU", true)) << "another spelling is that file too";
  EXPECT_FALSE(created_.contains("OUT\\THEIRS.mnu", true));
  EXPECT_FALSE(created_.contains("OUT\\NEW.mnu", false));
}

TEST_F(CreatedFilesTest, TheStructureFilesNameIsTheRunsBeforeAFileStandsThere) {
  created_.hold("OUT\\MENU.str");
  EXPECT_TRUE(created_.contains("out\\menu.STR", false));
  EXPECT_FALSE(created_.contains("OUT\\MENU.mnu", false));
  std::ofstream("OUT/OLD.str") << "old\n";
  created_.hold("OUT\\OLD.str");
  EXPECT_TRUE(created_.contains("OUT\\OLD.str", true)) << "the file now at its name";
}

}  // namespace
}  // namespace brivel
