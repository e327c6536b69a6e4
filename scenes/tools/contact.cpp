// contact: draws a labelled grid of model files and game tanks into one PNG (see
// scenes/tools/lib/contact_sheet.h). `make contact` runs it on every model of the game.
//   contact [--res=DIR] [--out=FILE.png] [--models=path,path,tank:name,...]
#include "engine/core/res.h"
#include "engine/os/os.h"
#include "scenes/tools/lib/contact_sheet.h"
#include "scenes/tools/lib/tool_runtime.h"

using namespace zul;

int main(int argc, char** argv) {
    LaunchOptions opt = parse_launch_options(argc, argv);
    if (!opt.res_dir.empty()) set_res_root(opt.res_dir);
    ToolRuntime rt;
    std::string error;
    if (!rt.open(contact_sheet::WINDOW_W, contact_sheet::WINDOW_H, &error)) {
        print_error("contact: " + error);
        return 1;
    }
    return contact_sheet::run(rt, opt.user_args);
}
