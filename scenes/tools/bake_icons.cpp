// bake_icons: renders the interface icons, the tank icon and the application icon into
// assets/ui/ (see scenes/tools/lib/icon_baker.h). `make icons` runs it.
//   bake_icons [--res=DIR] [--only=NAME]
#include "engine/core/res.h"
#include "engine/os/os.h"
#include "scenes/tools/lib/icon_baker.h"
#include "scenes/tools/lib/tool_runtime.h"

using namespace zul;

int main(int argc, char** argv) {
    LaunchOptions opt = parse_launch_options(argc, argv);
    if (!opt.res_dir.empty()) set_res_root(opt.res_dir);
    ToolRuntime rt;
    std::string error;
    // The main window only carries the GL context; the pictures come from off-screen views.
    if (!rt.open(64, 64, &error)) {
        print_error("bake_icons: " + error);
        return 1;
    }
    return icon_baker::run(rt, opt.user_args);
}
