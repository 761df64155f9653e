// The library's folders are layers: each includes only the layers below it,
// and no header or source includes itself again through others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace model_test {
namespace {

namespace fs = std::filesystem;

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"core", {}},
    {"text", {"core"}},
    {"numerics", {"core"}},
    {"variants", {"core", "numerics"}},
    {"methods", {"numerics"}},
    {"run", {"core", "text", "numerics", "variants", "methods"}},
    {"programs", {"run", "variants"}},
};

// The project includes of every file of the library, by path from the root.
std::map<std::string, std::vector<std::string>> ProjectIncludes() {
  std::map<std::string, std::vector<std::string>> includes;
  const fs::path root = MODEL_SOURCE_DIR;
  for (const auto& [folder, allowed] : kAllowed) {
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const std::string name = folder + "/" + entry.path().filename().string();
      std::ifstream file(entry.path());
      std::vector<std::string>& list = includes[name];
      for (std::string line; std::getline(file, line);) {
        const std::string prefix = "#include \"";
        if (line.rfind(prefix, 0) != 0) continue;
        list.push_back(line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size()));
      }
    }
  }
  return includes;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

TEST(Layering, EachFolderIncludesOnlyTheLayersBelowIt) {
  const auto includes = ProjectIncludes();
  ASSERT_GT(includes.size(), 40u);
  for (const auto& [file, list] : includes) {
    const std::string folder = FolderOf(file);
    for (const std::string& included : list) {
      const std::string target = FolderOf(included);
      EXPECT_TRUE(target == folder || kAllowed.at(folder).count(target) == 1)
          << file << " includes " << included;
    }
  }
}

TEST(Layering, NoIncludeCycleBetweenFiles) {
  const auto includes = ProjectIncludes();
  // A source's own header counts as one node with it, so a cycle through a
  // header and the source behind it is seen too.
  auto node = [](std::string path) {
    if (path.size() > 3 && path.substr(path.size() - 3) == ".cc") path.replace(path.size() - 3, 3, ".h");
    return path;
  };
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [file, list] : includes) {
    for (const std::string& included : list) {
      if (node(included) != node(file)) edges[node(file)].insert(node(included));
    }
  }
  std::map<std::string, int> state;  // 1: on the path, 2: done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& at) {
    state[at] = 1;
    path.push_back(at);
    for (const std::string& next : edges[at]) {
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) cycle += *it + " -> ";
        ADD_FAILURE() << "include cycle: " << cycle << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[at] = 2;
  };
  for (const auto& [file, list] : edges) {
    if (state[file] == 0) visit(file);
  }
}

}  // namespace
}  // namespace model_test
