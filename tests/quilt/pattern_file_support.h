#pragma once

// Pattern files for the quilt tests without the document readers: every file exists on disk
// (so the path checks pass) and the installed reader loads the segments registered for it into
// the current buffer of patternSegments. Unregistered paths fail to read.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pattern/arc_flattener.h"
#include "pattern/segment.h"
#include "pattern/segment_store.h"
#include "quilt/pattern_points.h"
#include "support/temp_folder.h"

namespace farnolia::pattern_files {

inline Segment lineSegment(float x1, float y1, float x2, float y2, std::int32_t colour = 0) {
  Segment s;
  s.makeSeg(ltLine, x1, y1, x1, y1, x2, y2, x2, y2, colour);
  return s;
}

inline Segment typedSegment(std::int32_t type, float x1, float y1, float hx1, float hy1, float hx2,
                            float hy2, float x2, float y2) {
  Segment s;
  s.makeSeg(type, x1, y1, hx1, hy1, hx2, hy2, x2, y2, 0);
  return s;
}

// A chain of `count` splines along x, each one unit long with a bulge, joined end to end.
inline std::vector<Segment> splineChain(int count) {
  std::vector<Segment> chain;
  chain.reserve(count);
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i);
    chain.push_back(typedSegment(ltSpline, x, 0, x + 0.3f, 0.5f, x + 0.7f, 0.5f, x + 1, 0));
  }
  return chain;
}

// Puts the segments into the current buffer as a pattern file reader does.
inline void loadSegments(const std::vector<Segment>& segments) {
  for (std::size_t i = 0; i < segments.size(); ++i) {
    patternSegment(static_cast<std::int32_t>(i)) = segments[i];
  }
  segmentCounts[currentBuffer] = static_cast<std::int32_t>(segments.size());
}

class FakePatternFiles {
 public:
  FakePatternFiles() {
    theArcFlattener.initFlattener();
    const auto reader = [this](const std::string& path) -> std::int16_t {
      ++reads_[path];
      const auto found = patterns_.find(path);
      if (found == patterns_.end()) return 0;
      loadSegments(found->second);
      return 1;
    };
    patternFileReaders = {reader, reader};
  }
  ~FakePatternFiles() { patternFileReaders = {}; }
  FakePatternFiles(const FakePatternFiles&) = delete;
  FakePatternFiles& operator=(const FakePatternFiles&) = delete;

  // A readable pattern file with these segments; returns its path.
  std::string add(const std::string& name, std::vector<Segment> segments) {
    const std::string path = folder_.write(name, "pattern").string();
    patterns_[path] = std::move(segments);
    return path;
  }
  // A file that exists but whose reader fails.
  std::string addUnreadable(const std::string& name) {
    return folder_.write(name, "not a pattern").string();
  }
  std::string missing(const std::string& name) const { return (folder_ / name).string(); }

  int reads(const std::string& path) const {
    const auto found = reads_.find(path);
    return found == reads_.end() ? 0 : found->second;
  }

 private:
  TempFolder folder_{"farnolia-patterns"};
  std::map<std::string, std::vector<Segment>> patterns_;
  std::map<std::string, int> reads_;
};

}  // namespace farnolia::pattern_files
