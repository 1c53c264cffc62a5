// Matroska chapter and edition UIDs.
#pragma once

#include <random>
#include <string>

namespace chapters {

// The next UID drawn from `generator` (three outputs): 19 decimal digits.
std::string NewChapterUID(std::mt19937& generator);

// The UIDs of a run, in the order they are drawn: an MT19937 generator seeded with 0, so
// every run draws the same sequence (1067622006781518936, 8329396959957945618,
// 1032032389952365479, ...). The run owns one and hands it to every document it builds.
class ChapterUidSequence {
 public:
  std::string Next() { return NewChapterUID(generator_); }

 private:
  std::mt19937 generator_{0};
};

}  // namespace chapters
