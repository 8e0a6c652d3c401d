/*
 * Keeps a process-wide table of sessions, each with the application and connection last handed to
 * it, behind one mutex. Inicializa must open a session before AtualizaContexto can fill it;
 * Contexto then gives the pointers out, and VerificaVersao uses the connection to compare a
 * program's build with its recorded minimum. Finaliza removes the entry.
 */
#include "siblings/VIVarevovEdivad01/uSessaoFuncoesGerais.h"

#include <QRegularExpression>
#include <QStringList>
#include <map>
#include <mutex>

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace VV {

const QString VersaoBanco = QStringLiteral("5.17");
const QString VersaoBiblioteca = QStringLiteral("5.17.0.1");

namespace {

// Both pointers are borrowed: erasing a session deletes neither object. They stay null between
// Inicializa and AtualizaContexto.
struct TSessao {
    TAplicacao* Aplicacao = nullptr;
    TSQLConnection* Conexao = nullptr;
};

// Hold this lock for every access to Sessoes. Being a local static, it is built on first use, and
// its initialisation is thread-safe.
std::mutex& Trava() {
    static std::mutex trava;
    return trava;
}

std::map<intptr_t, TSessao>& Sessoes() {
    static std::map<intptr_t, TSessao> sessoes;
    return sessoes;
}

// Answers a copy, so the caller can go on after the lock is released even if another thread erases
// the entry.
TSessao SessaoAberta(intptr_t sessao) {
    std::lock_guard<std::mutex> guarda(Trava());
    const auto it = Sessoes().find(sessao);
    if (it == Sessoes().end()) {
        throw Exception(QStringLiteral("Sessão [%1] da biblioteca de funções gerais não inicializada.")
                            .arg(qint64(sessao)));
    }
    return it->second;
}

QList<qint64> Numeros(const QString& versao) {
    static const QRegularExpression digitos(QStringLiteral("\\d+"));
    QList<qint64> numeros;
    for (auto it = digitos.globalMatch(versao); it.hasNext();) {
        numeros.append(it.next().captured().toLongLong());
    }
    return numeros;
}

// The minimum build recorded for the program, or an empty text.
QString VersaoMinima(TSQLConnection& conexao, const QString& programa) {
    TParams params;
    params.CreateParam(ftString, QStringLiteral("PROGRAMA")).SetAsString(UpperCase(Trim(programa)));
    auto cursor = conexao.OpenCursor(
        QStringLiteral("select VERSAO_MINIMA from GER_VERSAO_PROGRAMA where upper(PROGRAMA) = :PROGRAMA"),
        &params);
    return cursor->Next() ? Trim(cursor->Value(0).toString()) : QString();
}

}  // namespace

int ComparaVersoes(const QString& a, const QString& b) {
    const QList<qint64> na = Numeros(a);
    const QList<qint64> nb = Numeros(b);
    // Missing parts count as 0, so "5.17" equals "5.17.0". Parts compare as numbers, which puts
    // "5.9" before "5.17".
    for (qsizetype i = 0; i < qMax(na.size(), nb.size()); ++i) {
        const qint64 x = i < na.size() ? na[i] : 0;
        const qint64 y = i < nb.size() ? nb[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

bool Inicializa(const QString& versaoBD, intptr_t sessao) {
    if (Trim(versaoBD) != VersaoBanco) {
        return false;
    }
    std::lock_guard<std::mutex> guarda(Trava());
    // Opening a session again replaces its entry, so its context must be handed over anew.
    Sessoes()[sessao] = TSessao{};
    return true;
}

void AtualizaContexto(TAplicacao* aplicacao, TSQLConnection* conexao, intptr_t sessao) {
    std::lock_guard<std::mutex> guarda(Trava());
    const auto it = Sessoes().find(sessao);
    // An unknown session is ignored without an error; only Inicializa creates entries.
    if (it != Sessoes().end()) {
        it->second = TSessao{aplicacao, conexao};
    }
}

TContexto Contexto(intptr_t sessao) {
    const TSessao atual = SessaoAberta(sessao);
    // Only the connection is required; Aplicacao may still be null in the result.
    if (atual.Conexao == nullptr) {
        throw Exception(
            QStringLiteral("Conexão com o banco de dados não informada à biblioteca de funções gerais."));
    }
    return TContexto{atual.Aplicacao, atual.Conexao};
}

void VerificaVersao(const QString& programa, const QString& build, intptr_t sessao) {
    const QString minima = VersaoMinima(*Contexto(sessao).Conexao, programa);
    // A program with no recorded minimum accepts any build, even a blank one.
    if (minima.isEmpty()) {
        return;
    }
    // The blank test is separate because a text without numbers would compare equal to a minimum
    // of "0".
    if (Trim(build).isEmpty() || ComparaVersoes(build, minima) < 0) {
        throw Exception(
            QStringLiteral(
                "A versão [%1] do programa [%2] não é mais aceita. Atualize para a versão [%3] ou posterior.")
                .arg(build, programa, minima));
    }
}

void Finaliza(intptr_t sessao) {
    std::lock_guard<std::mutex> guarda(Trava());
    Sessoes().erase(sessao);
}

}  // namespace VV
