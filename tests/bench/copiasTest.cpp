// The watcher of a chain of relaunched copies: a copy that starts the next one and ends between
// the watcher's listing and its check must not read as the end of the chain.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "support/PrintQString.h"

namespace {

// A listing (a stand-in for pgrep, first on the PATH) that shows the old copy alone and, before the
// caller checks it, lets it start the next copy (when relanca) and end; later listings show both.
const char* const kCenario = R"SH(set -u
dir=$1 fonte=$2 relanca=$3
programa="$dir/QORXmlEntrada"
cp "$(command -v sleep)" "$programa"
mkdir "$dir/bin"
cat >"$dir/bin/pgrep" <<FIM
#!/bin/bash
if [ ! -e "$dir/listou" ]; then
    touch "$dir/listou"
    cat "$dir/a.pid"
    if [ $relanca = 1 ]; then
        "$programa" 30 >/dev/null 2>&1 &
        echo \$! >"$dir/b.pid"
    fi
    kill \$(cat "$dir/a.pid")
    while [ -n "\$(readlink /proc/\$(cat "$dir/a.pid")/exe)" ]; do sleep 0.01; done
else
    cat "$dir"/?.pid
fi
FIM
chmod +x "$dir/bin/pgrep"
"$programa" 30 &
echo $! >"$dir/a.pid"
source "$fonte/bench/copias.sh"
vistas=$(PATH="$dir/bin:$PATH" copias "$programa" | tr '\n' ' ')
[ -e "$dir/b.pid" ] && kill "$(cat "$dir/b.pid")"
echo "vistas=[$vistas] seguinte=[$(cat "$dir/b.pid" 2>/dev/null)]"
)SH";

QString Cenario(bool relanca) {
    QTemporaryDir pasta;
    QProcess bash;
    bash.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QString::fromUtf8(kCenario), QStringLiteral("bash"), pasta.path(),
         qEnvironmentVariable("QUELTA_SOURCE_DIR"), relanca ? QStringLiteral("1") : QStringLiteral("0")});
    EXPECT_TRUE(bash.waitForFinished(20000)) << "the watcher did not return";
    EXPECT_EQ(bash.readAllStandardError(), QByteArray());
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

TEST(CopiasDaCadeia, CopyThatStartsTheNextAndEndsDuringTheCheckLeavesTheNextSeen) {
    const QString saida = Cenario(true);
    const QString seguinte = saida.section(QStringLiteral("seguinte=["), 1).chopped(1);
    ASSERT_FALSE(seguinte.isEmpty()) << saida.toStdString();
    EXPECT_EQ(saida, QStringLiteral("vistas=[%1 ] seguinte=[%1]").arg(seguinte));
}

TEST(CopiasDaCadeia, LastCopyThatEndsDuringTheCheckEndsTheChain) {
    EXPECT_EQ(Cenario(false), QStringLiteral("vistas=[] seguinte=[]"));
}

}  // namespace
