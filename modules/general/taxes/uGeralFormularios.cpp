/*
 * Answers questions about invoice forms with one SQL query per step. BuscaFormularioNotas goes
 * from the branch's row to a form number and from there to the form's cover row. On the way it
 * leaves the NF-e flag and the two series in the object's fields, where they stay until its next
 * call. BuscaSerieNota reads the same cover row but does not touch those fields. The duplicate
 * check is static: it widens the typed supplier to the customers with the same document, then
 * looks for a finished incoming invoice among them.
 */
#include "modules/general/taxes/uGeralFormularios.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"

namespace {

// Puts "mtError#$#" before the text and sends both as one JSON string. Without a callback the
// message is dropped, so callers still have to look at the returned value.
void Envia(TJSONCallback* cbPfMensagem, const QString& texto) {
    if (cbPfMensagem) {
        cbPfMensagem->Execute(nlohmann::json((QStringLiteral("mtError#$#") + texto).toStdString()));
    }
}

// The column of GER_REVENDA's form row an origin chooses (index into the row read), -1 for none.
int ColunaDaOrigem(const QString& POrigem) {
    // The results follow the select order in BuscaFormularioNotas: 0 is vehicles, 1 parts, 2
    // workshop. Only the first character counts and case matters, so "Venda" gives 0 and "venda"
    // gives -1.
    const QChar c = POrigem.isEmpty() ? QChar() : POrigem.at(0);
    if (c == QLatin1Char('A') || c == QLatin1Char('P')) {
        return 1;
    }
    // The null test keeps an empty origin out of this group, so it falls through to -1.
    if (QStringLiteral("FLOS").contains(c) && !c.isNull()) {
        return 2;
    }
    if (c == QLatin1Char('V')) {
        return 0;
    }
    return -1;
}

// The customers that share the supplier's CPF or CNPJ, empty when it has neither.
QList<QVariantList> MesmoDocumento(qint64 fornecedor) {
    // An unknown supplier gives a value that is neither "F" nor "J", so it ends in the empty list
    // below.
    const QString fisjur =
        PrimeiroValorSQL(QStringLiteral("select FISJUR from FAT_CLIENTE where CLIENTE = :CLIENTE"),
                         TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), fornecedor).Params)
            .toString();
    QString tabela;
    QString coluna;
    if (fisjur == QLatin1String("F")) {
        tabela = QStringLiteral("FAT_PESSOA_FISICA");
        coluna = QStringLiteral("CPF");
    } else if (fisjur == QLatin1String("J")) {
        tabela = QStringLiteral("FAT_PESSOA_JURIDICA");
        coluna = QStringLiteral("CGC");
    } else {
        return {};
    }
    // Only the table and column names, both fixed above, go into the text; the supplier is bound.
    // The supplier itself is in the result when its document is filled. A null document equals
    // nothing in SQL and yields no rows.
    return LinhasSQL(
        QStringLiteral("select CLIENTE from %1 where %2 = (select %2 from %1 where CLIENTE = :CLIENTE)")
            .arg(tabela, coluna),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), fornecedor).Params);
}

}  // namespace

int TFormulariosNota::BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem,
                                           TJSONCallback* cbPfMensagem) {
    // Cleared before any return, so a failed look-up cannot leave the flag or series of an earlier
    // form behind.
    bPbFormularioEhNFe = false;
    sPbSerieNFe.clear();
    sPbSerieNFeContingencia.clear();
    const QVariantList modelos = PrimeiraLinhaSQL(
        QStringLiteral("select MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA, MODELO_NFENTRADA from "
                       "GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    if (modelos.isEmpty()) {
        Envia(cbPfMensagem, QStringLiteral("[Erro 2050] A Revenda [%1] não possui formulário de nota fiscal "
                                           "cadastrado.")
                                .arg(Aplicacao->Revenda));
        return -1;
    }
    QVariant modelo;
    // An incoming invoice whose MODELO_NFENTRADA is null falls back to the origin: "E" with origin
    // "V" then uses MODELO_NFVEICULOS.
    if (PSaidaEntrada == QLatin1String("E") && !modelos.at(3).isNull()) {
        modelo = modelos.at(3);
    } else if (const int coluna = ColunaDaOrigem(POrigem); coluna >= 0) {
        modelo = modelos.at(coluna);
    } else {
        return -1;
    }
    const int formulario = modelo.toInt();
    const QVariantList capa = PrimeiraLinhaSQL(
        QStringLiteral(
            "select NF_E, SERIE, SERIE_CONTINGENCIA from GER_FORMULARIO_CAPA where EMPRESA = :EMPRESA "
            "and FORMULARIO = :FORMULARIO"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("FORMULARIO"), formulario).Params);
    // Without a cover row the form number is still returned, with the flag false and both series
    // empty.
    if (!capa.isEmpty()) {
        bPbFormularioEhNFe = capa.at(0).toString() == QLatin1String("S");
        sPbSerieNFe = capa.at(1).toString();
        sPbSerieNFeContingencia = capa.at(2).toString();
    }
    return formulario;
}

QString TFormulariosNota::BuscaSerieNota(int CodFormulario, TJSONCallback* cbPfMensagem) {
    const QVariant serie = PrimeiroValorSQL(
        QStringLiteral(
            "select SERIE from GER_FORMULARIO_CAPA where EMPRESA = :EMPRESA and FORMULARIO = :FORMULARIO"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("FORMULARIO"), CodFormulario).Params);
    // Only an invalid QVariant counts as not found; a valid one that converts to empty text is
    // returned without a message.
    if (!serie.isValid()) {
        Envia(cbPfMensagem,
              QStringLiteral("[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n código do "
                             "formulário [%1], Empresa [%2], Revenda [%3]")
                  .arg(CodFormulario)
                  .arg(Aplicacao->Empresa)
                  .arg(Aplicacao->Revenda));
        return {};
    }
    return serie.toString();
}

// Form 12 gives "NUMERO_NOTA_SCAN_12" when PScan is exactly "S" and "NUMERO_NOTA_12" otherwise.
QString TFormulariosNota::NumeradorNF(int PCodFormulario, const QString& PScan) {
    return (PScan == QLatin1String("S") ? QStringLiteral("NUMERO_NOTA_SCAN_")
                                        : QStringLiteral("NUMERO_NOTA_")) +
           QString::number(PCodFormulario);
}

bool TFormulariosNota::ExisteNFMesmaNumeracaoSerieFornecedor(
    const QString& pNroNotaDigitada, const QString& pSerieNotaDigitada, const QString& pClienteNotaDigitada,
    QString& pNroNotaExistente, QString& pSerieExistente, QString& pCodFornecNotaExistente,
    QString& pEmpRevenda) {
    pNroNotaExistente.clear();
    pSerieExistente.clear();
    pCodFornecNotaExistente.clear();
    pEmpRevenda.clear();
    bool fornecedorOk = false;
    bool numeroOk = false;
    // Surrounding blanks are accepted, but empty text or "12a" fails the conversion and the answer
    // is false without a query.
    const qint64 fornecedor = pClienteNotaDigitada.trimmed().toLongLong(&fornecedorOk);
    const qint64 numero = pNroNotaDigitada.trimmed().toLongLong(&numeroOk);
    if (!fornecedorOk || !numeroOk) {
        return false;
    }
    QStringList marcas;
    TValoresSQL valores;
    const QList<QVariantList> clientes = MesmoDocumento(fornecedor);
    // One parameter per customer: customers 15 and 27 turn the filter into "in (:C0, :C1)" with C0
    // = 15 and C1 = 27.
    for (int i = 0; i < clientes.size(); ++i) {
        marcas.append(QStringLiteral(":C%1").arg(i));
        valores.Inteiro(QStringLiteral("C%1").arg(i), clientes.at(i).at(0).toLongLong());
    }
    // An empty list would leave "in ()", which is not valid SQL.
    if (marcas.isEmpty()) {
        return false;
    }
    valores.Inteiro(QStringLiteral("NUMERO"), numero).Texto(QStringLiteral("SERIE"), pSerieNotaDigitada);
    // No company or branch filter, so an invoice entered in another branch is found too;
    // pEmpRevenda tells which. The series is compared as typed, without the trimming the number
    // gets.
    const QVariantList nota = PrimeiraLinhaSQL(
        QStringLiteral(
            "select FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.CLIENTE, FMC.EMPRESA, FMC.REVENDA "
            "from FAT_MOVIMENTO_CAPA FMC, FAT_TIPO_TRANSACAO FTT where FMC.NUMERO_NOTA_FISCAL = :NUMERO "
            "and FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.STATUS = 'F' and FTT.TIPO_TRANSACAO = "
            "FMC.TIPO_TRANSACAO and FTT.TIPO = 'E' and FMC.CLIENTE in (%1)")
            .arg(marcas.join(QStringLiteral(", "))),
        valores.Params);
    if (nota.isEmpty()) {
        return false;
    }
    pNroNotaExistente = nota.at(0).toString();
    pSerieExistente = nota.at(1).toString();
    pCodFornecNotaExistente = nota.at(2).toString();
    // Company 1 and branch 2 are joined as "1.2".
    pEmpRevenda = nota.at(3).toString() + QLatin1Char('.') + nota.at(4).toString();
    return true;
}
