// Plays all five creator sites for the publish benchmark: every site logged
// in and answering success. Writes the workspace configuration that points
// each platform's upload address at its site, prints the browser arguments
// on one line, and serves until standard input ends.
// Usage: publish_all_sites WORKSPACE

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "site_server.h"

namespace {

struct Site {
    const char* platform;
    const char* upload_url;
};

// The real addresses; the browser's host-resolver rules send them to the servers.
const Site SITES[] = {
    {"bilibili", "http://member.bilibili.com/platform/upload/video/frame"},
    {"douyin", "https://creator.douyin.com/creator-micro/content/upload"},
    {"kuaishou", "http://cp.kuaishou.com/article/publish/video?tabType=1"},
    {"xiaohongshu", "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video"},
    {"wechat_channels", "http://channels.weixin.qq.com/"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: publish_all_sites WORKSPACE\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::filesystem::path workspace = argv[1];

    std::vector<std::unique_ptr<sites::SiteServer>> servers;
    std::vector<const sites::SiteServer*> all;
    nlohmann::json urls = nlohmann::json::object();
    for (const Site& site : SITES) {
        servers.push_back(std::make_unique<sites::SiteServer>(sites::site_folder(site.platform)));
        servers.back()->set_scenario({{"logged_in", true}, {"outcome", "success"}});
        all.push_back(servers.back().get());
        urls[site.platform] = site.upload_url;
    }
    std::filesystem::create_directories(workspace / "config");
    std::ofstream(workspace / "config" / "config.json") << nlohmann::json{{"platform_upload_urls", urls}}.dump(2)
                                                       << "\n";
    std::cout << sites::combined_browser_args(all) << std::endl;

    // Serve (on the servers' own threads) until the caller closes our input.
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
