/*
 * Builds triggers on the test database in the dialect of the engine that
 * TTestDatabase::OnFirebird() reports, from one description of event, table and condition. Both
 * creating functions pass Cria a body without its closing semicolon, and Cria adds the wrapping
 * around it. On Firebird a refusing trigger comes with an exception object named after it, which
 * RemoveGatilho has to find and drop again.
 */
#include "support/GatilhoDeTeste.h"

#include <QRegularExpression>

#include "platform/sql/SQLConnection.h"
#include "support/TestDatabase.h"

namespace {

// The server's exception a refusing trigger raises: its own name beside the trigger's.
QString Excecao(const QString& nome) {
    return nome + QStringLiteral("_ERRO");
}

// Doubles inner quotes so that the text stays one SQL literal: d'agua becomes 'd''agua'.
QString Citado(QString texto) {
    return QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

void Cria(TSQLConnection& conexao, const TGatilhoDeTeste& gatilho, const QString& corpo) {
    if (!TTestDatabase::OnFirebird()) {
        const QString quando =
            gatilho.Condicao.isEmpty() ? QString() : QStringLiteral(" when ") + gatilho.Condicao;
        conexao.Execute(QStringLiteral("create trigger %1 %2 on %3%4 begin %5; end")
                            .arg(gatilho.Nome, gatilho.Momento, gatilho.Tabela, quando, corpo));
        return;
    }
    // "before update of COLUMN": the server's triggers fire for the whole row.
    static const QRegularExpression deColuna(QStringLiteral("^(\\w+\\s+update)\\s+of\\s+(\\w+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString momento = gatilho.Momento.simplified();
    QStringList condicoes;
    // "before update of ORDEM" becomes the moment "before update" and the condition "new.ORDEM is
    // distinct from old.ORDEM", which also counts a change from or to null.
    if (const QRegularExpressionMatch coluna = deColuna.match(momento); coluna.hasMatch()) {
        momento = coluna.captured(1);
        condicoes << QStringLiteral("new.%1 is distinct from old.%1").arg(coluna.captured(2));
    }
    if (!gatilho.Condicao.isEmpty()) {
        condicoes << gatilho.Condicao;
    }
    // Each condition gets its own parentheses, so an "or" inside Condicao cannot regroup with the
    // "and" that joins it to the column test.
    const QString se = condicoes.isEmpty()
                           ? QString()
                           : QStringLiteral("if ((") + condicoes.join(QStringLiteral(") and (")) +
                                 QStringLiteral(")) then ");
    conexao.Execute(QStringLiteral("create trigger %1 for %2 %3 as begin %4%5; end")
                        .arg(gatilho.Nome, gatilho.Tabela, momento, se, corpo));
}

}  // namespace

void CriaGatilhoQueRecusa(TSQLConnection& conexao, const TGatilhoDeTeste& gatilho, const QString& mensagem) {
    if (!TTestDatabase::OnFirebird()) {
        Cria(conexao, gatilho, QStringLiteral("select raise(abort, %1)").arg(Citado(mensagem)));
        return;
    }
    // The exception has to exist before the trigger whose body names it.
    conexao.Execute(QStringLiteral("create exception %1 %2").arg(Excecao(gatilho.Nome), Citado(mensagem)));
    Cria(conexao, gatilho, QStringLiteral("exception ") + Excecao(gatilho.Nome));
}

void CriaGatilhoQueExecuta(TSQLConnection& conexao, const TGatilhoDeTeste& gatilho, const QString& comando) {
    Cria(conexao, gatilho, comando);
}

void RemoveGatilho(TSQLConnection& conexao, const QString& nome) {
    // The trigger goes first: the server refuses to drop an exception that a trigger still uses.
    conexao.Execute(QStringLiteral("drop trigger ") + nome);
    if (!TTestDatabase::OnFirebird()) {
        return;
    }
    // The name alone does not tell which function made the trigger, so the catalogue is asked. The
    // comparison is exact and the server stores unquoted names in upper case, so nome must be in
    // upper case.
    const bool recusava =
        conexao
            .OpenCursor(QStringLiteral("select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = ") +
                        Citado(Excecao(nome)))
            ->Next();
    if (recusava) {
        conexao.Execute(QStringLiteral("drop exception ") + Excecao(nome));
    }
}
