/*
 * Holds the wording of the help page as data, apart from the widgets that show it. The three list
 * functions build their vector on the first call and return a reference to that same vector
 * afterwards, while the platform rules are joined into a new string on each call. The page shows
 * entries in list order, so moving an entry here moves it on screen.
 */
#include "gui/pages/help/help_texts.h"

namespace qc::gui {

const std::vector<HelpStep>& quick_start_steps() {
    // A function-local static lives until the program ends, so callers may keep the reference.
    static const std::vector<HelpStep> steps = {
        {QStringLiteral("登录平台账号"),
         QStringLiteral("在「账号管理」中扫码登录各平台账号，登录状态会自动保持，无需重复操作")},
        {QStringLiteral("准备素材"), QStringLiteral("在「素材库」中导入视频和文案（可选），也可直接在发布页填写")},
        {QStringLiteral("一键发布"),
         QStringLiteral("选择视频文件、填写标题/描述/标签，勾选目标平台，点击「一键发布」")},
    };
    return steps;
}

QString platform_rules_text() {
    // Seven entries are joined by six line breaks; the empty one leaves a blank line between the
    // five platform rules and the general rule.
    return QStringList{
        QStringLiteral("B站：标题最长80字，标签单独输入，自动勾选「含AI生成内容」版权声明"),
        QStringLiteral("抖音：标题截断30字，标签嵌入描述，描述验证偶尔延迟（不影响实际发布）"),
        QStringLiteral("快手：标题选择器不稳定时自动合并到描述，每个视频最多4个话题"),
        QStringLiteral("小红书：标签用 #tag[话题]# 格式，自动检查原创声明"),
        QStringLiteral("视频号：短标题限10字以内（纯中文/英文/数字，特殊符号自动过滤）"),
        QString(),
        QStringLiteral("通用规则：各平台标签格式自动适配，无需手动调整"),
    }
        .join(QLatin1Char('\n'));
}

const std::vector<HelpQuestion>& help_questions() {
    static const std::vector<HelpQuestion> questions = {
        {QStringLiteral("发布失败怎么办？"),
         QStringLiteral("1. 在「账号管理」中检查该平台账号是否仍处于登录状态\n"
                        "2. 查看发布日志中的具体错误信息\n"
                        "3. 如果浏览器运行异常，请在「账号管理」中重新登录该平台")},
        {QStringLiteral("支持哪些视频格式？"),
         QStringLiteral("主要支持 MP4 格式（推荐）。也支持 AVI、MOV、MKV 格式，但部分平台可能需要转码。\n"
                        "建议视频大小不超过 4GB，时长不超过 60 分钟。")},
        {QStringLiteral("发布后可以修改吗？"),
         QStringLiteral("发布成功后，各平台的内容修改规则不同：\n"
                        "- B站：可以修改标题和描述，但不能更换视频\n"
                        "- 抖音/快手：发布后无法修改\n"
                        "- 小红书：可以编辑笔记\n"
                        "- 视频号：可以修改描述\n"
                        "\n"
                        "建议发布前仔细检查内容。")},
        {QStringLiteral("数据安全吗？"),
         QStringLiteral("Quillcast 完全本地运行，您的账号和数据都不会上传到任何服务器。\n"
                        "浏览器登录状态保存在本地，不会向外发送。")},
    };
    return questions;
}

const std::vector<Release>& changelog() {
    // Fields are filled by position: version, date, items. A new release belongs at the front,
    // since the page does not sort.
    static const std::vector<Release> releases = {
        {QStringLiteral("v1.0.0"),
         QStringLiteral("2026-06-28"),
         {QStringLiteral("5平台发布引擎全面通过验证（B站/抖音/快手/小红书/视频号）"),
          QStringLiteral("全新深色主题桌面界面，侧边导航一键切换各功能页"),
          QStringLiteral("单集素材JSON管理"), QStringLiteral("15/15 自动化发布测试全绿")}},
    };
    return releases;
}

}  // namespace qc::gui
