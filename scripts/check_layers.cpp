// Checks the direction of includes between the folders of src/ against src/layers.txt: a file
// of a restricted folder must not reach, directly or through other headers, a header of a
// folder its line forbids. Prints every violation with the include chain; exit status 1 when
// there is one.
//
//   check_layers SRC_DIR [LAYERS_FILE]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string TopFolder(const std::string& rel) { return rel.substr(0, rel.find('/')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: check_layers SRC_DIR [LAYERS_FILE]\n";
    return 2;
  }
  const fs::path src = argv[1];
  const fs::path layersFile = argc > 2 ? fs::path(argv[2]) : src / "layers.txt";

  // Includes of every source and header, by path relative to src/.
  std::map<std::string, std::vector<std::string>> includes;
  std::set<std::string> folders;
  const std::regex inc(R"re(^\s*#\s*include\s+"([^"]+)")re");
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".def") continue;
    const std::string rel = fs::relative(e.path(), src).generic_string();
    if (rel.find('/') == std::string::npos) continue;
    folders.insert(TopFolder(rel));
    std::ifstream in(e.path());
    auto& list = includes[rel];
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, inc)) list.push_back(m[1]);
  }

  // The rules.
  std::map<std::string, std::set<std::string>> forbidden;
  std::set<std::pair<std::string, std::string>> allowed;
  std::ifstream lf(layersFile);
  if (!lf) {
    std::cerr << "cannot read " << layersFile << "\n";
    return 2;
  }
  for (std::string line; std::getline(lf, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ws(line);
    std::string first;
    ws >> first;
    if (first == "allow") {
      std::string file, header;
      ws >> file >> header;
      allowed.insert({file, header});
      continue;
    }
    if (first.empty() || first.back() != ':') continue;
    const std::string folder = first.substr(0, first.size() - 1);
    std::set<std::string> names, except;
    bool star = false;
    for (std::string w; ws >> w;) {
      if (w == "*") star = true;
      else (star ? except : names).insert(w);
    }
    if (star)
      for (const std::string& f : folders)
        if (!except.count(f)) names.insert(f);
    forbidden[folder] = names;
  }

  int violations = 0;
  for (const auto& [file, list] : includes) {
    const auto rule = forbidden.find(TopFolder(file));
    if (rule == forbidden.end()) continue;
    // Depth-first over the headers the file reaches, remembering how each was reached.
    std::map<std::string, std::string> via;
    std::vector<std::string> stack;
    for (const std::string& h : list)
      if (includes.count(h) && !allowed.count({file, h}) && !via.count(h)) {
        via[h] = file;
        stack.push_back(h);
      }
    while (!stack.empty()) {
      const std::string h = stack.back();
      stack.pop_back();
      if (rule->second.count(TopFolder(h))) {
        std::string chain = h;
        for (std::string x = via[h]; x != file; x = via[x]) chain = x + " -> " + chain;
        std::cout << file << " reaches " << TopFolder(h) << "/: " << file << " -> " << chain
                  << "\n";
        ++violations;
        continue;
      }
      for (const std::string& n : includes[h])
        if (includes.count(n) && !via.count(n)) {
          via[n] = h;
          stack.push_back(n);
        }
    }
  }
  if (violations) {
    std::cout << violations << " include(s) against the direction in " << layersFile.string()
              << "\n";
    return 1;
  }
  return 0;
}
