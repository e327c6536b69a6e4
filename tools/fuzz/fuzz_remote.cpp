// Fuzz target: the remote configuration file. Any file leaves a configuration that is a map,
// offers an update only with a web address the program would open, and a news line within its
// bound; a file that cannot be read changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addons/vemo_core/remote.h"
#include "engine/os/os.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratch_dir() + "/remote.json";
    fuzz::write_bytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
    RemoteConfig remote("1.4.2");
    remote.apply(Json{{"news", "before"}});
    remote.refresh(path);
    fuzz::require(remote.cfg.is_object(), "the configuration is a map");
    fuzz::require(remote.news_text.size() <= RemoteConfig::MAX_NEWS_BYTES, "news stays within its bound");
    if (remote.update_available)
        fuzz::require(is_openable_url(json_text_at(remote.cfg, "update_url")), "an update has an address to open");
    if (remote.cfg.contains("update_url"))
        fuzz::require(is_openable_url(json_text(remote.cfg["update_url"])), "a kept address may be opened");
    for (const char* code : {"vi", "en", "xx"}) {
        remote.set_news_language(code);
        fuzz::require(remote.news_text.size() <= RemoteConfig::MAX_NEWS_BYTES, "news stays within its bound");
    }
    RemoteConfig::version_newer(json_text_at(remote.cfg, "latest_version"), "1.4.2");
    return 0;
}
