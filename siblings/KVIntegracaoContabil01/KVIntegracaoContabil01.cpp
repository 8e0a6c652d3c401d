// The exported C functions of the accounting library: the session's context and the booking of an
// incoming invoice.

#include "siblings/KVIntegracaoContabil01/KVIntegracaoContabil01.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/context/uAplicacao.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "siblings/SiblingExports.h"

namespace {

// The registry lives in a function-local static, so it is built on first use. It maps a session id
// to a context pointer that belongs to the host: nothing here deletes one, and value() on an
// unknown session answers null.
QHash<int32_t, TAplicacao*>& Contextos() {
    static QHash<int32_t, TAplicacao*> contextos;
    return contextos;
}

// A refusal of the rules: its text goes to the caller's message channel.
class ERegraContabil : public Exception {
public:
    using Exception::Exception;
};

// What the invoice header contributes to a booking. ValorCentavos is the amount after any
// withholdings, in whole cents so that the later sharing adds up exactly; DataEntrada may be null,
// which IntegraNotaEntrada handles.
struct TNotaContabil {
    QString TipoTransacao;
    QVariant DataEntrada;
    qint64 ValorCentavos = 0;
};

// One CFOP of the invoice, filled in stages: PesosPorCFOP sets the CFOP and its weight, Reparte
// turns the weight into a share, BuscaCodigosContabeis adds the code and the two accounts, and
// GravaLancamentos writes the result.
struct TParteCFOP {
    int CFOP = 0;
    // Holds two things in turn: the total of the item lines until Reparte runs, the booked share
    // afterwards.
    qint64 Centavos = 0;
    int CodigoContabil = 0;
    QString ContaDebito;
    QString ContaCredito;
};

// Rounds instead of truncating, because a decimal amount may fall just under its cent in binary:
// 0.29 * 100.0 gives 28.999..., which a plain cast would make 28 and llround makes 29. A null
// value counts as 0.
qint64 Centavos(const QVariant& valor) {
    return std::llround(valor.toDouble() * 100.0);
}

// The three parameters shared by the statements on the invoice and its entries. Functions that
// need more parameters copy this set and add to the copy, so the same key serves the whole
// integration.
TParams Chave(int32_t empresa, int32_t revenda, int32_t operacao) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("OPERACAO")).SetAsInteger(operacao);
    return chave;
}

// Reads the header and settles the amount to book. Withholdings count only when valLiquido is set
// together with their own flag: a total of 1000.00 with 50.00 of ISS and 46.50 of PCC gives 100000
// - 5000 - 4650 = 90350 cents with all three flags, and stays 100000 without valLiquido.
TNotaContabil LeNota(TSQLConnection& conexao, const TParams& chave, double numero, bool valLiquido,
                     bool abateuISSQN, bool abateuPCC) {
    // The number arrives as a double through the C interface; the cast drops any fraction before
    // it is compared with the column.
    TParams params(chave);
    params.CreateParam(ftLargeint, QStringLiteral("NUMERO")).SetAsInteger(static_cast<qint64>(numero));
    auto capa = conexao.OpenCursor(
        QStringLiteral("select TIPO_TRANSACAO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, VAL_ISS_RETIDO, "
                       "VAL_PIS_SUBST_TRIBUTARIA, VAL_COFINS_SUBST_TRIBUTA, VAL_CSLL from FAT_MOVIMENTO_CAPA "
                       "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and OPERACAO = :OPERACAO and "
                       "NUMERO_NOTA_FISCAL = :NUMERO"),
        &params);
    if (!capa->Next()) {
        throw ERegraContabil(QStringLiteral("Nota fiscal [%1] da operação [%2] não encontrada.")
                                 .arg(static_cast<qint64>(numero))
                                 .arg(chave.ParamByName(QStringLiteral("OPERACAO")).AsInteger()));
    }
    TNotaContabil nota;
    nota.TipoTransacao = capa->Value(0).toString();
    nota.DataEntrada = capa->Value(1);
    nota.ValorCentavos = Centavos(capa->Value(2));
    // The columns are read by position, so these indexes must follow the order of the select list.
    if (valLiquido && abateuISSQN) {
        nota.ValorCentavos -= Centavos(capa->Value(3));
    }
    if (valLiquido && abateuPCC) {
        nota.ValorCentavos -= Centavos(capa->Value(4)) + Centavos(capa->Value(5)) + Centavos(capa->Value(6));
    }
    // Checked after both deductions, so zero still passes and yields entries of value 0.
    if (nota.ValorCentavos < 0) {
        throw ERegraContabil(
            QStringLiteral("Valor contábil negativo na nota fiscal [%1].").arg(static_cast<qint64>(numero)));
    }
    return nota;
}

// The item lines' totals by CFOP, in the chosen order of the CFOPs.
std::vector<TParteCFOP> PesosPorCFOP(TSQLConnection& conexao, const TParams& chave, double numero) {
    // The items are reached through a join with the header because the operation is filtered on
    // the header row. Items without a CFOP are grouped under 0, and the ascending order matters
    // later: it decides which part Reparte picks on a tie.
    TParams params(chave);
    params.CreateParam(ftLargeint, QStringLiteral("NUMERO")).SetAsInteger(static_cast<qint64>(numero));
    auto itens = conexao.OpenCursor(
        QStringLiteral("select coalesce(FMI.CODFISCAL_OPERACAO, 0), sum(coalesce(FMI.VAL_TOTAL_NOTA_ITEM, 0)) "
                       "from FAT_MOVIMENTO_CAPA FMC join FAT_MOVIMENTO_ITEM FMI on (FMI.EMPRESA = FMC.EMPRESA "
                       "and FMI.REVENDA = FMC.REVENDA and FMI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and "
                       "FMI.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and FMI.TIPO_TRANSACAO = "
                       "FMC.TIPO_TRANSACAO and FMI.CONTADOR = FMC.CONTADOR) where FMC.EMPRESA = :EMPRESA and "
                       "FMC.REVENDA = :REVENDA and FMC.OPERACAO = :OPERACAO and FMC.NUMERO_NOTA_FISCAL = "
                       ":NUMERO group by coalesce(FMI.CODFISCAL_OPERACAO, 0) order by 1"),
        &params);
    std::vector<TParteCFOP> partes;
    while (itens->Next()) {
        TParteCFOP parte;
        parte.CFOP = itens->Value(0).toInt();
        parte.Centavos = Centavos(itens->Value(1));
        partes.push_back(parte);
    }
    // Reparte dereferences the largest element, so the list must not be empty when it leaves here.
    if (partes.empty()) {
        throw ERegraContabil(QStringLiteral("Nota fiscal [%1] sem itens para contabilizar.")
                                 .arg(static_cast<qint64>(numero)));
    }
    return partes;
}

// Shares the value in proportion to the weights; the rounding goes to the largest weight.
void Reparte(std::vector<TParteCFOP>& partes, qint64 valor) {
    // Negative totals weigh nothing, so they cannot push another part's share above the whole
    // value.
    qint64 pesoTotal = 0;
    for (const TParteCFOP& parte : partes) {
        pesoTotal += std::max<qint64>(parte.Centavos, 0);
    }
    // Must be found before the loop below, which overwrites the weights with shares. max_element
    // returns the first of equal elements, hence the lowest CFOP on a tie.
    const auto maior = std::max_element(partes.begin(), partes.end(), [](const auto& a, const auto& b) {
        return a.Centavos < b.Centavos;
    });
    qint64 repartido = 0;
    for (TParteCFOP& parte : partes) {
        const qint64 peso = std::max<qint64>(parte.Centavos, 0);
        // When no weight is positive, each share is 0 and the division is avoided; the last line
        // then gives the whole value to the part picked as largest. Multiplying in long double
        // before dividing avoids overflowing a 64-bit product.
        parte.Centavos = pesoTotal > 0 ? static_cast<qint64>(static_cast<long double>(valor) * peso / pesoTotal) : 0;
        repartido += parte.Centavos;
    }
    maior->Centavos += valor - repartido;
}

// Completes the parts in place with one query per CFOP. A single CFOP without a code refuses the
// whole invoice, even if its share is 0.
void BuscaCodigosContabeis(TSQLConnection& conexao, const TParams& chave, const QString& tipoTransacao,
                           std::vector<TParteCFOP>& partes) {
    for (TParteCFOP& parte : partes) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA"))
            .SetAsInteger(chave.ParamByName(QStringLiteral("EMPRESA")).AsInteger());
        params.CreateParam(ftInteger, QStringLiteral("REVENDA"))
            .SetAsInteger(chave.ParamByName(QStringLiteral("REVENDA")).AsInteger());
        params.CreateParam(ftString, QStringLiteral("TIPO")).SetAsString(tipoTransacao);
        params.CreateParam(ftInteger, QStringLiteral("CFOP")).SetAsInteger(parte.CFOP);
        auto codigo = conexao.OpenCursor(
            QStringLiteral("select CODIGO_CONTABIL, CONTA_DEBITO, CONTA_CREDITO from FAT_CODIGO_CONTABIL where "
                           "EMPRESA = :EMPRESA and REVENDA = :REVENDA and TIPO_TRANSACAO = :TIPO and "
                           "CODFISCAL_OPERACAO = :CFOP order by CODIGO_CONTABIL"),
            &params);
        // Only the first row is read, so the ordering of the query is what makes the choice among
        // several codes repeatable.
        if (!codigo->Next()) {
            throw ERegraContabil(QStringLiteral("Código contábil não cadastrado para a transação [%1] e CFOP [%2].")
                                     .arg(tipoTransacao)
                                     .arg(parte.CFOP));
        }
        parte.CodigoContabil = codigo->Value(0).toInt();
        parte.ContaDebito = codigo->Value(1).toString();
        parte.ContaCredito = codigo->Value(2).toString();
    }
}

// Replaces the entries of the operation with a fresh set. The delete and the inserts are separate
// statements, so this relies on the transaction that DLL_IntegraContabilidade ensures; without
// one, a failed insert would leave the old entries gone and the new ones incomplete.
void GravaLancamentos(TSQLConnection& conexao, const TParams& chave, double numero, int32_t usuario,
                      const QVariant& data, const std::vector<TParteCFOP>& partes) {
    // The delete goes by company, branch, origin and operation; the invoice number is not part of
    // this key.
    conexao.Execute(QStringLiteral("delete from CTB_LANCAMENTO_NF where EMPRESA = :EMPRESA and REVENDA = "
                                   ":REVENDA and ORIGEM = 'N' and OPERACAO = :OPERACAO"),
                    &chave);
    // The sequence runs on across the CFOPs: two CFOPs give 1 and 2 for the first debit and
    // credit, 3 and 4 for the second.
    int sequencia = 0;
    for (const TParteCFOP& parte : partes) {
        // Both sides take the same value, so debits and credits balance within each CFOP.
        for (const bool debito : {true, false}) {
            // A new copy of the key for each row, so no parameter of the previous row is carried
            // over.
            TParams linha(chave);
            linha.CreateParam(ftInteger, QStringLiteral("SEQUENCIA")).SetAsInteger(++sequencia);
            linha.CreateParam(ftLargeint, QStringLiteral("NUMERO")).SetAsInteger(static_cast<qint64>(numero));
            linha.CreateParam(ftInteger, QStringLiteral("CODIGO")).SetAsInteger(parte.CodigoContabil);
            linha.CreateParam(ftInteger, QStringLiteral("CFOP")).SetAsInteger(parte.CFOP);
            linha.CreateParam(ftString, QStringLiteral("CONTA"))
                .SetAsString(debito ? parte.ContaDebito : parte.ContaCredito);
            linha.CreateParam(ftString, QStringLiteral("NATUREZA"))
                .SetAsString(debito ? QStringLiteral("D") : QStringLiteral("C"));
            linha.CreateParam(ftFloat, QStringLiteral("VALOR")).SetAsFloat(static_cast<double>(parte.Centavos) / 100.0);
            linha.CreateParam(ftDateTime, QStringLiteral("DATA")).SetAsDateTime(data.toDouble());
            linha.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(usuario);
            conexao.Execute(
                QStringLiteral("insert into CTB_LANCAMENTO_NF (EMPRESA, REVENDA, ORIGEM, OPERACAO, SEQUENCIA, "
                               "NUMERO_NOTA_FISCAL, CODIGO_CONTABIL, CODFISCAL_OPERACAO, CONTA, NATUREZA, VALOR, "
                               "DTA_LANCAMENTO, USUARIO) values (:EMPRESA, :REVENDA, 'N', :OPERACAO, :SEQUENCIA, "
                               ":NUMERO, :CODIGO, :CFOP, :CONTA, :NATUREZA, :VALOR, :DATA, :USUARIO)"),
                &linha);
        }
    }
}

// Runs the steps of a booking. The reads and the refusals by rule all come before
// GravaLancamentos, so an invoice refused by a rule keeps the entries it already had.
void IntegraNotaEntrada(TSQLConnection& conexao, int32_t usuario, int32_t empresa, int32_t revenda,
                        int32_t operacao, double numero, bool valLiquido, bool abateuISSQN, bool abateuPCC,
                        int32_t sessionId) {
    const TParams chave = Chave(empresa, revenda, operacao);
    const TNotaContabil nota = LeNota(conexao, chave, numero, valLiquido, abateuISSQN, abateuPCC);
    std::vector<TParteCFOP> partes = PesosPorCFOP(conexao, chave, numero);
    // Has to follow PesosPorCFOP, whose totals it consumes, and precede the writing, which expects
    // shares.
    Reparte(partes, nota.ValorCentavos);
    BuscaCodigosContabeis(conexao, chave, nota.TipoTransacao, partes);
    QVariant data = nota.DataEntrada;
    // The session's context is looked up only for an invoice without an entry date; the others are
    // booked without needing one.
    if (data.isNull()) {
        const TAplicacao* contexto = Contextos().value(sessionId);
        data = contexto ? QVariant(contexto->DataProcessamento) : QVariant();
    }
    GravaLancamentos(conexao, chave, numero, usuario, data, partes);
}

// Sends a reason in the "kind#$#text" form. Without a callback the text is dropped and the caller
// learns of the failure from the 0 alone.
void Avisa(KVMensagem mensagem, void* contexto, const QString& texto) {
    if (mensagem != nullptr) {
        // Kept in a named variable so that the text outlives the callback call.
        const QString completa = QStringLiteral("mtError#$#") + texto;
        mensagem(contexto, SB::Para(completa));
    }
}

}  // namespace

extern "C" {

void DLL_Libera(SBTexto* texto) {
    SB::Libera(texto);
}

// A second call for the same session replaces the pointer. The context is not copied, so it must
// stay alive while integrations of that session may read it. The connection argument is ignored,
// as each integration receives its own.
void DLL_AtualizaTAplicacaoIntegracaoContabil01(void* aplicacao, void*, int32_t sessionId) {
    Contextos().insert(sessionId, static_cast<TAplicacao*>(aplicacao));
}

// Checks the arguments, settles who owns the transaction and turns exceptions into a message and a
// 0. The inner handler only undoes a transaction started here and rethrows; the outer one does the
// reporting.
int32_t DLL_IntegraContabilidade(SBTextoIn origem, void* conexao, int32_t usuario, int32_t empresa,
                                 int32_t revenda, int32_t operacao, KVMensagem mensagem, void* contexto,
                                 int32_t, double numero, int32_t valLiquido, int32_t abateuISSQN,
                                 int32_t abateuPCC, int32_t sessionId) {
    try {
        if (conexao == nullptr) {
            throw ERegraContabil(QStringLiteral("Conexão não informada para a contabilização."));
        }
        // An exact comparison: a lower-case "n" or a padded text is refused.
        if (SB::In(origem) != QLatin1String("N")) {
            throw ERegraContabil(QStringLiteral("Origem de documento [%1] não contabilizada.").arg(SB::In(origem)));
        }
        auto& banco = *static_cast<TSQLConnection*>(conexao);
        // Called outside a transaction, the entries still stand or fall together.
        const bool propria = !banco.InTransaction();
        if (propria) {
            banco.StartTransaction();
        }
        try {
            IntegraNotaEntrada(banco, usuario, empresa, revenda, operacao, numero, valLiquido != 0,
                               abateuISSQN != 0, abateuPCC != 0, sessionId);
        } catch (...) {
            // A transaction the caller had open is neither rolled back nor committed here; ending
            // it remains the caller's decision after the 0.
            if (propria) {
                banco.Rollback();
            }
            throw;
        }
        if (propria) {
            banco.Commit();
        }
        return 1;
    } catch (const std::exception& e) {
        Avisa(mensagem, contexto, SB::Motivo(e));
        return 0;
    }
}

}  // extern "C"
