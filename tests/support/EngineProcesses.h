#pragma once

// The browser engine's helper processes below this process (from /proc), by their type: "zygote",
// "gpu-process", "utility", "renderer" (page processes). The processes of programs the test started itself (such
// as a cardroomd) are left out by their process id.

#include <QDir>
#include <QFile>

#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace cr::test {

inline std::map<std::string, int> EngineProcesses(const std::set<int> &Except = {})
{
    std::map<int, int> parents;
    std::map<int, std::string> types;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        parents[pid] = text.mid(close + 2).split(' ').value(1).toInt();
        for (const QByteArray &arg : cmdline.readAll().split('\0'))
            if (arg.startsWith("--type="))
                types[pid] = arg.mid(7).toStdString();
    }
    const int self = int(getpid());
    std::map<std::string, int> found;
    for (const auto &[pid, type] : types) {
        bool ours = false;
        for (int up = parents[pid]; !ours && up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (Except.count(up))
                break;
            ours = up == self;
        }
        if (!ours)
            continue;
        // Page processes are forked by a zygote and keep its command line: a zygote below a
        // zygote is a page process.
        int depth = 0;
        for (int up = parents[pid]; types.count(up) && types[up] == "zygote"; up = parents[up])
            ++depth;
        ++found[type == "zygote" && depth >= 1 ? std::string("renderer") : type];
    }
    return found;
}

inline std::string Describe(const std::map<std::string, int> &Processes)
{
    std::string text;
    for (const auto &[type, count] : Processes)
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + type;
    return text.empty() ? "none" : text;
}

} // namespace cr::test
