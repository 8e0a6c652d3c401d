// quelta-compara-bancos <database A> <database B> <day>: every row of every table of A against B,
// column by column, values compared by their type: numbers as numbers, dates as day numbers, texts
// as texts (a CHAR's padding aside). Each database is a file of the embedded engine or a Firebird
// address. What the run's clock, folder or random start decide is masked as the demo database test
// masks it: a date within a day of the run's day (given, "yyyy-MM-dd") or of today, the run folders
// (QUELTA_PASTA_A, QUELTA_PASTA_B) and ciphertexts. Prints the differences and exits 1 when there is
// one.

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <map>

#include "db/DatabaseBuilder.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

struct TBanco {
    TSQLConnection Conexao;
    QString Pasta;
};

QStringList Tabelas(TSQLConnection& conexao) {
    QStringList tabelas;
    auto cursor = conexao.OpenCursor(QStringLiteral(
        "select distinct TABLE_NAME from USER_TAB_COLUMNS where TABLE_NAME <> 'DUAL' order by TABLE_NAME"));
    while (cursor->Next())
        tabelas << cursor->Value(0).toString().trimmed().toUpper();
    return tabelas;
}

class TNormaliza {
public:
    TNormaliza(const QDate& dia) {
        for (const QDate& base : {dia, QDate::currentDate()}) {
            for (int d = -1; d <= 1; ++d)
                dias_.push_back(QDateToDateTime(base.addDays(d)));
        }
    }

    QString Valor(const TSQLColumnInfo& coluna, const QVariant& valor, const QString& pasta) const {
        if (valor.isNull())
            return QStringLiteral("<null>");
        if (IsDateTimeType(coluna.DataType))
            return Data(valor.toDouble());
        if (IsNumericType(coluna.DataType) || coluna.DataType == ftBoolean)
            return Numero(valor.toDouble());
        QString texto = valor.toString();
        // A CHAR column comes padded from the server.
        while (texto.endsWith(QLatin1Char(' ')))
            texto.chop(1);
        if (!pasta.isEmpty())
            texto.replace(pasta, QStringLiteral("WORK"));
        static const QRegularExpression cifra(QStringLiteral("^[0-9]*[A-Za-z+/][A-Za-z0-9+/]{23,}={0,2}$"));
        if (cifra.match(texto).hasMatch())
            return QStringLiteral("CIFRA");
        return texto;
    }

private:
    QString Data(double dia) const {
        for (double base : dias_) {
            if (std::floor(dia) == base)
                return QStringLiteral("DIA");
        }
        // To the second: the embedded engine keeps a day number, the server a time stamp.
        return QString::number(std::llround(dia * 86400.0));
    }
    static QString Numero(double numero) {
        // The same value: the embedded engine may hold 1.5 where the server's NUMERIC(15,2) says 1.50.
        return QString::number(numero, 'g', 12);
    }

    std::vector<double> dias_;
};

// The rows of a table, each as its normalised values joined by "|", sorted.
QStringList Linhas(TBanco& banco, const QString& tabela, const TNormaliza& normaliza, QStringList& colunas) {
    QStringList linhas;
    auto cursor = banco.Conexao.OpenCursor(QStringLiteral("select * from ") + tabela);
    colunas.clear();
    for (int i = 0; i < cursor->ColumnCount(); ++i)
        colunas << cursor->Column(i).Name;
    while (cursor->Next()) {
        QStringList valores;
        for (int i = 0; i < cursor->ColumnCount(); ++i)
            valores << normaliza.Valor(cursor->Column(i), cursor->Value(i), banco.Pasta);
        linhas << valores.join(QLatin1Char('|'));
    }
    linhas.sort();
    return linhas;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream saida(stdout);
    if (args.size() != 3) {
        saida << "usage: quelta-compara-bancos <database A> <database B> <yyyy-MM-dd>\n";
        return 2;
    }
    try {
        TBanco a;
        TBanco b;
        ConfigureConnection(a.Conexao, args[0]);
        ConfigureConnection(b.Conexao, args[1]);
        a.Pasta = qEnvironmentVariable("QUELTA_PASTA_A");
        b.Pasta = qEnvironmentVariable("QUELTA_PASTA_B");
        a.Conexao.Open();
        b.Conexao.Open();
        const TNormaliza normaliza(QDate::fromString(args[2], QStringLiteral("yyyy-MM-dd")));
        const QStringList tabelas = Tabelas(a.Conexao);
        int diferencas = 0;
        qint64 linhas = 0;
        for (const QString& tabela : tabelas) {
            QStringList colunasA;
            QStringList colunasB;
            const QStringList linhasA = Linhas(a, tabela, normaliza, colunasA);
            const QStringList linhasB = Linhas(b, tabela, normaliza, colunasB);
            linhas += linhasA.size();
            if (colunasA != colunasB) {
                saida << "== " << tabela << ": columns differ\n  A: " << colunasA.join(QLatin1Char(','))
                      << "\n  B: " << colunasB.join(QLatin1Char(',')) << '\n';
                ++diferencas;
                continue;
            }
            if (linhasA == linhasB)
                continue;
            ++diferencas;
            saida << "== " << tabela << " (" << colunasA.join(QLatin1Char('|')) << ")\n";
            for (const QString& linha : linhasA) {
                if (!linhasB.contains(linha))
                    saida << "  A only: " << linha << '\n';
            }
            for (const QString& linha : linhasB) {
                if (!linhasA.contains(linha))
                    saida << "  B only: " << linha << '\n';
            }
        }
        saida << tabelas.size() << " tables, " << linhas << " rows; " << diferencas << " tables differ\n";
        return diferencas == 0 ? 0 : 1;
    } catch (const Exception& erro) {
        saida << erro.Message() << '\n';
        return 2;
    }
}
