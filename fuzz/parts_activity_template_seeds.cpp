// Writes the seed corpus of activity templates: templates of our writer (a
// nested tree with hidden, closed and locked components, end keys and an
// extension; a template without the activity tree) behind the byte that
// makes every component.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tools/parts/activity_template_writer.h"

int main(int argc, char** argv) {
    if (!fuzzsupport::SeedFolderGiven(argc, argv)) return 2;
    const std::string folder = argv[1];
    partstools::SActivityTemplateSpec spec;
    spec.endKeys = {27, 13};
    spec.extension = "x = 5";
    spec.background = "bg";
    partstools::SActivityComponentSpec root{"ルート组件"};
    root.value = 1;
    root.closed = true;
    partstools::SActivityComponentSpec child{"A"};
    child.typeName = "パネル";
    child.locked = true;
    child.children.push_back({"B"});
    root.children.push_back(child);
    partstools::SActivityComponentSpec hidden{"Hidden"};
    hidden.hiddenInEditor = true;
    hidden.children.push_back({"HiddenChild"});
    spec.components = {root, hidden};
    bool ok = fuzzsupport::WriteSeed(folder, "tree", "\x01" + partstools::WriteActivityTemplate(spec));
    spec.withActivityTree = false;
    ok &= fuzzsupport::WriteSeed(folder, "no-tree", std::string(1, '\0') + partstools::WriteActivityTemplate(spec));
    return ok ? 0 : 1;
}
