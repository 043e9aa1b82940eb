/*
 * Holds a fixed list of Chinese words longer than one character and answers two questions about
 * it: whether a piece of text is exactly one of them, and how long the longest one is. The list is
 * turned into a set the first time either question is asked, and both functions share that set.
 * isChineseWord copies the view into a QString for each lookup, while longestChineseWord scans the
 * set once and keeps the result. Line breaking relies on both, so that it never splits a listed
 * word.
 */
#include "cli/cli_help.h"

#include <QSet>

#include <algorithm>

namespace velmora::cli {

namespace {

// Every word of two or more characters that the help and the manual pages
// use (velmora-cli's, velmora's and velmora-sim's), with the tool's own
// terms. A new text brings its new words here.
const char16_t *const kWords[] = {
    u"一个", u"构建", u"构建目录", u"一帧", u"一律", u"一批", u"一条", u"一样", u"一次", u"一直", u"一行", u"一起", u"三台", u"上次", u"上限",
    u"下拉列表", u"不再", u"不分", u"不变", u"不可", u"不合格", u"不同", u"不存在", u"不带", u"不是", u"不能", u"不要", u"严重",
    u"中文", u"中断", u"串口", u"串口设备", u"之前", u"之后", u"之间", u"也可以", u"人员", u"什么", u"以下", u"以及", u"任何",
    u"会话", u"伪终端", u"位置", u"作为", u"使用", u"使用者", u"例如", u"便于", u"保存", u"保持", u"保留", u"修订", u"停止",
    u"全部", u"共用", u"关闭", u"其他", u"其余", u"其后", u"内容", u"写入", u"写入数据", u"写成", u"写法", u"准备", u"几个",
    u"出现", u"分组", u"分隔", u"列出", u"列表", u"删除", u"到达", u"前后", u"副本", u"功放", u"助手", u"十六进制", u"协议",
    u"单独", u"厂家", u"原因", u"原有", u"原样", u"参数", u"参见", u"反馈", u"发出", u"发回", u"发送", u"变化", u"另外",
    u"另存文件", u"另有", u"只有", u"只能", u"只读", u"可以", u"可信度", u"可写", u"可用", u"可见", u"各个", u"各种", u"各组",
    u"同一", u"同事", u"同时", u"同样", u"名义", u"名称", u"否则", u"含义", u"启动", u"命令", u"命令助手", u"命令行", u"哪个",
    u"四个", u"回复", u"回车", u"因此", u"固定", u"地址", u"地方", u"型号", u"填入", u"填写", u"多个", u"大小", u"失败",
    u"奇数", u"如此", u"字符", u"字节", u"存在", u"学习", u"学习指令", u"它们", u"安装", u"安装人员", u"安静", u"完全", u"完成",
    u"完整", u"完毕", u"客厅", u"客厅影院", u"家庭", u"家庭影院", u"导入", u"导出", u"小写字母", u"就是", u"崩溃", u"工具",
    u"差异", u"已有", u"已经", u"帮助", u"应用", u"建立", u"开发", u"开头", u"开始", u"当作", u"影院", u"必须", u"成功",
    u"成员", u"所在", u"所有", u"所用", u"所需", u"手册", u"手机", u"才算", u"打不开", u"打印", u"打开", u"打开文件", u"执行",
    u"扩展", u"扩展指令", u"扮演", u"投影机", u"报告", u"拒绝", u"指令", u"指令表", u"指出", u"指向", u"指定", u"按钮", u"按键",
    u"按键模式", u"排列", u"控制", u"控制器", u"控制面板", u"描述", u"提交", u"提供", u"提示", u"握手", u"握手指令", u"播放器",
    u"操作", u"擦除", u"擦除数据", u"收到", u"改用", u"放在", u"数字", u"数据", u"数据间隔", u"文件", u"文件名", u"文件夹",
    u"文件管理器", u"文字", u"文本", u"旁边", u"无法", u"无论", u"时序", u"时序器", u"时间", u"显示", u"更改", u"替换", u"最后",
    u"最多", u"未知", u"本身", u"权限", u"条目", u"来源", u"查找", u"查看", u"标准", u"标准输出", u"标准错误", u"标记", u"标识",
    u"标题", u"校验", u"校验和", u"格式", u"检查", u"概要", u"槽位", u"模式", u"模拟", u"模拟器", u"正在", u"正常", u"此外",
    u"每个", u"每条", u"每次", u"每隔", u"比较", u"毫秒", u"永远", u"没有", u"波特率", u"波特率设置", u"测试", u"消息", u"消息框",
    u"混用", u"清空", u"然后", u"版本", u"状态", u"现有", u"生效", u"用于", u"用户", u"用法", u"电源", u"电脑", u"留下",
    u"目录", u"直到", u"直接", u"相同", u"硬件", u"确认", u"示例", u"程序", u"空格", u"窗口", u"窗口程序", u"立即", u"端口",
    u"端口号", u"符号", u"符号链接", u"等待", u"筛选", u"算法", u"管理", u"管理器", u"系统", u"累加", u"线路", u"终端", u"结束",
    u"结果", u"给出", u"编号", u"编码", u"而不是", u"脚本", u"自动", u"自动配置文件", u"自己", u"自然", u"英文", u"菜单", u"行为",
    u"表示", u"要求", u"规则", u"解压", u"解读", u"记录", u"设备", u"设备库", u"设备端口", u"设置", u"设置文件夹", u"访问",
    u"证明", u"试用", u"询问", u"说明", u"读写", u"读取", u"读法", u"超过", u"转换", u"转换为", u"载入", u"输入", u"输出",
    u"运行", u"这个", u"这些", u"这次", u"这里", u"进入", u"进度", u"进度条", u"进行", u"连到", u"连接", u"追加", u"退出",
    u"退出状态", u"适配器", u"选项", u"逐条", u"通用", u"通讯", u"通过", u"通道", u"都可以", u"配置", u"配置文件", u"重新",
    u"链接", u"错误", u"键入", u"间隔", u"阅读", u"附上", u"除外", u"随后", u"需要", u"非法", u"面板", u"顺序", u"首次",
    u"验算", u"验证", u"默认",
};

// Built in a function-local static, so the set exists before its first use whatever the order of
// static initialisation, and C++ guarantees it is built only once. A word listed twice in kWords
// becomes one entry.
const QSet<QString> &wordSet()
{
    static const QSet<QString> set = [] {
        QSet<QString> words;
        // Each entry is a null-terminated UTF-16 literal, which QString::fromUtf16 reads up to its
        // terminator.
        for (const char16_t *word : kWords)
            words.insert(QString::fromUtf16(word));
        return words;
    }();
    return set;
}

} // namespace

bool isChineseWord(QStringView text)
{
    // Only an exact match counts: a text that merely begins with a listed word, or contains one,
    // is not a word.
    return wordSet().contains(text.toString());
}

int longestChineseWord()
{
    // Computed once, on the first call, from the shared set.
    static const int longest = [] {
        qsizetype most = 0;
        for (const QString &word : wordSet())
            most = std::max(most, word.size());
        return int(most);
    }();
    return longest;
}

} // namespace velmora::cli
