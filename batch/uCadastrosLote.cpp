/*
 * Loads supplier item codes from a semicolon-separated text file and deletes invoices found by
 * access key. In the load, each line is split, completed by database lookups and validated, then
 * discarded, written as an update or written as an insert; the first bad line or database error
 * rolls everything back and ends the run. The deletion collects the matching invoice headers first
 * and only then opens its transaction and removes their rows. Both work through the shared
 * dmConexao and take the company from Aplicacao, so these must be set up before either is called.
 */
#include "batch/uCadastrosLote.h"

#include <QFile>
#include <QTextStream>

#include "batch/uLogExecucao.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// Decodes accented message literals as UTF-8, whatever the system's locale is.
QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

// The first column of the first row, empty when there is none or it is null.
QString PrimeiroValor(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    if (!cursor->Next() || cursor->Value(0).isNull()) {
        return QString();
    }
    const QVariant valor = cursor->Value(0);
    // A number read as Double is made whole before it becomes text, because QVariant's own text
    // for it can take exponent form, such as 1e+06 for 1000000, and that would end up in the log
    // messages.
    return valor.typeId() == QMetaType::Double ? QString::number(valor.toLongLong()) : valor.toString();
}

// One file line with what the database holds for it. An empty Fornecedor or ItemEstoque means that
// its lookup found nothing. VinculoExiste is kept apart from CodigoExistente because a link can
// exist while its code is null.
struct TLinhaDePara {
    QString CNPJ, Fornecedor, CodigoFornecedor, CodigoQuelta, ItemEstoque, CodigoExistente;
    bool VinculoExiste = false;
};

// This statement and the next use the same four parameter names, so one parameter list serves
// whichever of them is chosen.
const QString kInsere = QStringLiteral(
    "INSERT INTO PEC_ITEM_FORNECEDOR (EMPRESA,FORNECEDOR,ITEM_ESTOQUE,ITEM_XML_FORNECEDOR) VALUES "
    "(:EMPRESA,:FORNECEDOR,:ITEM_ESTOQUE,:ITEM_XML_FORNECEDOR)");
const QString kAtualiza = QStringLiteral(
    "UPDATE PEC_ITEM_FORNECEDOR SET ITEM_XML_FORNECEDOR = :ITEM_XML_FORNECEDOR WHERE EMPRESA = :EMPRESA AND "
    "FORNECEDOR = :FORNECEDOR AND ITEM_ESTOQUE = :ITEM_ESTOQUE");

// Splits the line and looks up its ids: "123;AB-9;77" gives CNPJ 123, CodigoFornecedor AB-9 and
// CodigoQuelta 77. Nothing is rejected here; what is not found stays empty for ValidaLinhaDePara
// to report, while a database error leaves as an exception.
TLinhaDePara LeLinhaDePara(const QString& linha) {
    TLinhaDePara dados;
    const QChar separador = QLatin1Char(';');
    dados.CNPJ = Trim(ExtraiToken(linha, 1, separador));
    dados.CodigoFornecedor = Trim(ExtraiToken(linha, 2, separador));
    dados.CodigoQuelta = Trim(ExtraiToken(linha, 3, separador));
    TParams porCNPJ;
    porCNPJ.CreateParam(ftString, QStringLiteral("CGC")).SetAsString(dados.CNPJ);
    // MAX gives one row even when no supplier matches, and its null becomes the empty text that
    // means "not found". When several share the CNPJ, the highest CLIENTE is taken.
    dados.Fornecedor = PrimeiroValor(
        QStringLiteral("SELECT MAX(FPJ.CLIENTE) FORNEC FROM FAT_PESSOA_JURIDICA FPJ WHERE FPJ.CGC = :CGC"),
        porCNPJ);
    TParams porCodigo;
    porCodigo.CreateParam(ftString, QStringLiteral("PUB")).SetAsString(dados.CodigoQuelta);
    porCodigo.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    dados.ItemEstoque =
        PrimeiroValor(QStringLiteral("SELECT PIE.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE PIE  WHERE "
                                     "PIE.ITEM_ESTOQUE_PUB = :PUB   AND PIE.EMPRESA = :EMPRESA"),
                      porCodigo);
    // Without both ids there is no link to look for, and empty text would be bound as 0 below.
    if (dados.Fornecedor.isEmpty() || dados.ItemEstoque.isEmpty()) {
        return dados;
    }
    TParams porVinculo;
    porVinculo.CreateParam(ftFloat, QStringLiteral("ITEM")).SetAsFloat(dados.ItemEstoque.toDouble());
    porVinculo.CreateParam(ftFloat, QStringLiteral("FORNECEDOR")).SetAsFloat(dados.Fornecedor.toDouble());
    porVinculo.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    auto vinculo = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "SELECT PIF.ITEM_XML_FORNECEDOR FROM PEC_ITEM_FORNECEDOR PIF  WHERE PIF.ITEM_ESTOQUE = :ITEM "
            "  AND PIF.FORNECEDOR = :FORNECEDOR   AND PIF.EMPRESA = :EMPRESA"),
        &porVinculo);
    // A link without a code is a link too: inserting another would break its key.
    if (vinculo->Next()) {
        dados.VinculoExiste = true;
        // A null code becomes empty text. It cannot equal the code of a valid line, which is never
        // empty, so such a link is updated and not discarded.
        dados.CodigoExistente = vinculo->Value(0).toString();
    }
    return dados;
}

// Goes through every check without stopping at the first failure, so one line can log several
// messages, followed by its own text to help find it in the file.
bool ValidaLinhaDePara(const QString& linha, int n, const TLinhaDePara& dados, TLogExecucao& log) {
    const QString numero = QString::number(n);
    bool valida = true;
    auto falha = [&](const QString& texto) {
        log.IncluiLinhaLog(texto);
        valida = false;
    };
    // A blank line fails here as well, so one left between two good lines undoes the whole load.
    if (!linha.contains(QLatin1Char(';'))) {
        falha(Texto("A linha [") + numero + Texto("] não possui o separador ponto e vírgula (;)"));
    }
    if (dados.CNPJ.isEmpty()) {
        falha(Texto("Não encontrou CNPJ do fornecedor na linha [") + numero + QStringLiteral("] "));
    }
    if (dados.Fornecedor.isEmpty()) {
        falha(Texto("Não encontrou fornecedor com o CNPJ [") + dados.CNPJ +
              QStringLiteral("] para a linha [") + numero + QStringLiteral("] "));
    }
    if (dados.CodigoQuelta.isEmpty()) {
        falha(Texto("Não encontrou o Cód.do Quelta na linha [") + numero + QStringLiteral("] "));
    }
    if (dados.ItemEstoque.isEmpty()) {
        falha(Texto("Não encontrou o item no Quelta com o Cód. [") + dados.CodigoQuelta +
              QStringLiteral("] para a linha [") + numero + QStringLiteral("] "));
    }
    if (dados.CodigoFornecedor.isEmpty()) {
        falha(Texto("A linha [") + numero + Texto("] não possui o cód.do item do fornecedor"));
    }
    if (!valida) {
        log.IncluiLinhaLog(QStringLiteral("Linha [") + numero + QStringLiteral("]:") + linha);
    }
    return valida;
}

// Asks for an open transaction first, so an error path can call this whether or not a failed
// commit left one open.
void Desfaz() {
    if (dmConexao->EmTransacao()) {
        dmConexao->RollbackTransacao();
    }
}

}  // namespace

// Failures come back in two ways. A file that does not open or a transaction that does not start
// raises an exception; a bad line or a database error after that is logged, shown and returned in
// Fim. The counters then keep their values from the moment of the stop, although the rows they
// count were rolled back.
TResultadoDePara ImportaDePara(const QString& Caminho, TLogExecucao& Log) {
    TResultadoDePara resultado;
    QFile arquivo(Caminho);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw Exception(Texto("O arquivo [") + Caminho + Texto("] não existe."));
    }
    QTextStream leitura(&arquivo);
    if (!dmConexao->IniciaTransacao()) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    // Shared ending for database errors, rolling back first so that no transaction stays open
    // while the message is shown. An empty comando marks an error outside the write statements, a
    // lookup or the commit, and leaves out the line that quotes the statement.
    auto falhaBanco = [&](const QString& comando, const QString& erro) {
        Desfaz();
        if (!comando.isEmpty()) {
            Log.IncluiLinhaLog(Texto("Não foi possível importar a linha [") +
                               QString::number(resultado.Linhas) + QStringLiteral("]: Command: ") + comando);
        }
        Log.IncluiLinhaLog(QStringLiteral("ERRO:"));
        Log.IncluiLinhaLog(erro);
        Log.IncluiLinhaLog(Texto("Importação NÃO realizada:"));
        ExibeMensagem(Texto("Erro: Leia o log de execução."), mtError, {mbOK});
        resultado.Fim = TFimDePara::ErroBanco;
        return resultado;
    };
    while (!leitura.atEnd()) {
        const QString linha = leitura.readLine();
        ++resultado.Linhas;
        const QString n = QString::number(resultado.Linhas);
        TLinhaDePara dados;
        try {
            // Lookups run inside the same transaction as the writes, so a line sees what earlier
            // lines did. With "123;A;77" and then "123;B;77" on a new link, the first inserts A
            // and the second finds it and replaces it with B, counting one Incluidas and one
            // Substituidas.
            dados = LeLinhaDePara(linha);
        } catch (const std::exception& erro) {
            return falhaBanco(QString(), QString::fromUtf8(erro.what()));
        }
        if (!ValidaLinhaDePara(linha, resultado.Linhas, dados, Log)) {
            Desfaz();
            Log.IncluiLinhaLog(Texto("Importação NÃO realizada:"));
            ExibeMensagem(Texto("Erro: Leia o log de execução."), mtError, {mbOK});
            resultado.Fim = TFimDePara::LinhaInvalida;
            return resultado;
        }
        // The comparison is exact. A stored code that differs only in case or in outer spaces
        // counts as different and is replaced.
        if (dados.VinculoExiste && dados.CodigoExistente == dados.CodigoFornecedor) {
            ++resultado.Descartadas;
            Log.IncluiLinhaLog(Texto("A linha [") + n + Texto("] foi descartada pois o fornecedor [") +
                               dados.Fornecedor + QStringLiteral("(") + dados.CNPJ + Texto(")] e item [") +
                               dados.ItemEstoque + QStringLiteral("(") + dados.CodigoQuelta +
                               Texto(")] já existe com o cód [") + dados.CodigoExistente +
                               QStringLiteral("]"));
            continue;
        }
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        params.CreateParam(ftFloat, QStringLiteral("FORNECEDOR")).SetAsFloat(dados.Fornecedor.toDouble());
        params.CreateParam(ftFloat, QStringLiteral("ITEM_ESTOQUE")).SetAsFloat(dados.ItemEstoque.toDouble());
        params.CreateParam(ftString, QStringLiteral("ITEM_XML_FORNECEDOR"))
            .SetAsString(dados.CodigoFornecedor);
        const QString& comando = dados.VinculoExiste ? kAtualiza : kInsere;
        try {
            dmConexao->SQLConnection->Execute(comando, &params);
        } catch (const std::exception& erro) {
            return falhaBanco(comando, QString::fromUtf8(erro.what()));
        }
        // Counted only once Execute has returned, so a statement that failed is not in the totals.
        if (dados.VinculoExiste) {
            ++resultado.Substituidas;
            Log.IncluiLinhaLog(Texto("A linha [") + n + Texto("] substituiu o cód [") +
                               dados.CodigoExistente + Texto("] do fornecedor [") + dados.Fornecedor +
                               QStringLiteral("(") + dados.CNPJ + Texto(")] e item [") + dados.ItemEstoque +
                               QStringLiteral("(") + dados.CodigoQuelta + Texto(")] pelo cód [") +
                               dados.CodigoFornecedor + QStringLiteral("]"));
        } else {
            // New links get no log line of their own, only their share of the final total.
            ++resultado.Incluidas;
        }
    }
    if (!dmConexao->ComitaTransacao()) {
        // The error text is fetched before falhaBanco rolls back, so it is read while the commit
        // is still the last operation.
        return falhaBanco(QString(), dmConexao->GetMensagemErro());
    }
    // Each line that got this far ended in exactly one of the three counters, so they add up to
    // Linhas: 10 lines may be 3 discarded, 5 inserted and 2 changed. An empty file also arrives
    // here, with all totals at zero.
    Log.IncluiLinhaLog(QStringLiteral("Arquivo com [") + QString::number(resultado.Linhas) +
                       QStringLiteral("] linhas. "));
    Log.IncluiLinhaLog(QStringLiteral("[") + QString::number(resultado.Descartadas) +
                       QStringLiteral("] linhas descartadas. "));
    Log.IncluiLinhaLog(QStringLiteral("[") + QString::number(resultado.Incluidas) +
                       QStringLiteral("] registros incluidos. "));
    Log.IncluiLinhaLog(QStringLiteral("[") + QString::number(resultado.Substituidas) +
                       QStringLiteral("] registros alterados. "));
    Log.IncluiLinhaLog(Texto("Importação concluida. "));
    ExibeMensagem(Texto("Importação concluida com sucesso. Leia o log de execução."), mtInformation, {mbOK});
    return resultado;
}

// An empty key or one without a match returns false before any transaction starts; true means that
// the commit succeeded.
bool ExcluiNotaLegado(const QString& Chave) {
    const QString chave = Trim(Chave);
    if (chave.isEmpty()) {
        ExibeMensagem(QStringLiteral("Para excluir uma nota, informe uma chave."), mtError, {mbOK});
        return false;
    }
    TSQLConnection& conexao = *dmConexao->SQLConnection;
    TParams porChave;
    porChave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    porChave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    porChave.CreateParam(ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    // What the deletes need from one header: its key, bound again for each table, and the contact
    // and operation numbers, kept as QVariant so that a null stays recognizable.
    struct TNota {
        TParams Chave;
        QVariant Contato, Operacao, FatOperacao;
    };
    std::vector<TNota> notas;
    {
        // Everything is read before the first delete because the contact and operation numbers are
        // lost once the header row is gone. The enclosing block also releases the cursor before
        // the transaction begins. More than one header may carry the key, hence the list.
        auto cursor = conexao.OpenCursor(
            QStringLiteral(
                "SELECT NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CONTATO, OPERACAO, "
                "FATOPERACAO FROM FAT_MOVIMENTO_CAPA WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                "NFE_CHAVE_ACESSO = :CHAVE AND STATUS = 'L'"),
            &porChave);
        while (cursor->Next()) {
            TNota nota;
            nota.Chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
            nota.Chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
            nota.Chave.CreateParam(ftFloat, QStringLiteral("NUMERO")).SetAsFloat(cursor->Value(0).toDouble());
            nota.Chave.CreateParam(ftString, QStringLiteral("SERIE"))
                .SetAsString(cursor->Value(1).toString());
            nota.Chave.CreateParam(ftString, QStringLiteral("TRANSACAO"))
                .SetAsString(cursor->Value(2).toString());
            nota.Chave.CreateParam(ftInteger, QStringLiteral("CONTADOR"))
                .SetAsInteger(cursor->Value(3).toInt());
            nota.Contato = cursor->Value(4);
            nota.Operacao = cursor->Value(5);
            nota.FatOperacao = cursor->Value(6);
            notas.push_back(std::move(nota));
        }
    }
    if (notas.empty()) {
        ExibeMensagem(Texto("Exclusão NÃO executada pois a chave [") + chave +
                          Texto("] não existe como NFe do sistema legado."),
                      mtError, {mbOK});
        return false;
    }
    const QString porNota = QStringLiteral(
        " WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND NUMERO_NOTA_FISCAL = :NUMERO AND "
        "SERIE_NOTA_FISCAL = "
        ":SERIE AND TIPO_TRANSACAO = :TRANSACAO AND CONTADOR = :CONTADOR");
    if (!dmConexao->IniciaTransacao()) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    try {
        for (const TNota& nota : notas) {
            // The header goes after the rows that share its key, and it must be gone before the
            // contact deletes below: their NOT EXISTS would otherwise find this very header and
            // keep the contact.
            for (const char* tabela : {"FAT_PARAMETROS_IMPORTACAO_XML", "FAT_MOVIMENTO_ITEM_DEVOLUCAO",
                                       "FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA"}) {
                conexao.Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(tabela) + porNota,
                                &nota.Chave);
            }
            auto porNumero = [&](const QString& sql, const char* nome, const QVariant& valor) {
                // A null would be converted to 0 and the delete would then aim at number 0.
                if (valor.isNull()) {
                    return;
                }
                TParams params;
                params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
                params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
                params.CreateParam(ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor.toDouble());
                conexao.Execute(sql, &params);
            };
            // The contact and its additional data belong to this invoice only while no other header
            // of the branch still refers to it.
            porNumero(QStringLiteral(
                          "DELETE FROM FAT_DADO_ADICIONAL WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA "
                          "AND CONTATO = :CONTATO AND NOT EXISTS (SELECT 1 FROM FAT_MOVIMENTO_CAPA C WHERE "
                          "C.EMPRESA = :EMPRESA AND C.REVENDA = :REVENDA AND C.CONTATO = :CONTATO)"),
                      "CONTATO", nota.Contato);
            // When two headers of the list share contact 50, the first round leaves it in place
            // because the second header still refers to it; the second round, with both headers
            // gone, removes it.
            porNumero(
                QStringLiteral("DELETE FROM CAC_CONTATO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                               "CONTATO = :CONTATO AND NOT EXISTS (SELECT 1 FROM FAT_MOVIMENTO_CAPA C WHERE "
                               "C.EMPRESA = :EMPRESA AND C.REVENDA = :REVENDA AND C.CONTATO = :CONTATO)"),
                "CONTATO", nota.Contato);
            porNumero(
                QStringLiteral("DELETE FROM GER_OPERACAO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                               "OPERACAO = :OPERACAO"),
                "OPERACAO", nota.Operacao);
            // The parameter is again called OPERACAO but carries the header's FATOPERACAO, a
            // separate column from the one used for GER_OPERACAO.
            porNumero(
                QStringLiteral("DELETE FROM FAT_OPERACAO WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND "
                               "OPERACAO = :OPERACAO"),
                "OPERACAO", nota.FatOperacao);
        }
        if (!dmConexao->ComitaTransacao()) {
            // Thrown inside the try so that a failed commit takes the same rollback path as a
            // failed delete.
            throw Exception(dmConexao->GetMensagemErro());
        }
    } catch (...) {
        // Undoes the deletes of all the headers, not just the current one, and then passes the
        // original exception on to the caller.
        Desfaz();
        throw;
    }
    ExibeMensagem(Texto("Exclusão concluída."), mtInformation, {mbOK});
    return true;
}
