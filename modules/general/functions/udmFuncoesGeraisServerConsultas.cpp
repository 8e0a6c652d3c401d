// Parameter look-ups and small checks of the general-functions server module: module switches of a
// branch, menu rights, the customer's state, the parts of a cheque's CMC-7 line, a vehicle's
// inventory ownership code and a chassis's maintenance contracts. Every value reaches SQL bound.

#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"

namespace {

// Whether a column of the branch's parameters is "S"; a missing row reads as not.
bool ChaveLigada(const QString& tabela, const QString& coluna, int empresa, int revenda) {
    // Table and column names are concatenated because SQL parameters can stand only for values, so
    // callers must keep passing fixed literals. The comparison is exact: "N", "s" or an empty
    // value all read as off.
    return PrimeiroValorSQL(QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), empresa)
                                .Inteiro(QStringLiteral("REVENDA"), revenda)
                                .Params)
               .toString() == QLatin1String("S");
}

}  // namespace

// An exception from the look-up passes on to the caller, unlike in UsaIntegracaoSimova, so a
// failed query is not taken for a switch that is off.
bool TdmFuncoesGeraisServer::UtilizaWebVeiculos(int pEmpresa, int pRevenda) {
    return ChaveLigada(QStringLiteral("VEI_PARAMETRO"), QStringLiteral("UTILIZA_WEBMOTORS"), pEmpresa, pRevenda);
}

bool TdmFuncoesGeraisServer::UsaPrecoMarkUp(int pEmpresa, int pRevenda) {
    return ChaveLigada(QStringLiteral("PEC_PARAMETRO"), QStringLiteral("USA_PRECO_MARKUP"), pEmpresa, pRevenda);
}

// Treats a failed look-up as the integration being off, so callers get an answer even when
// SIM_PARAMETRO cannot be read; they cannot tell that case from a switch that is really off.
bool TdmFuncoesGeraisServer::UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda) {
    try {
        return ChaveLigada(QStringLiteral("SIM_PARAMETRO"), QStringLiteral("USA_INTEGRACAO"), iPfEmpresa, iPfRevenda);
    } catch (const std::exception&) {
        return false;
    }
}

// Each -1 is replaced on its own by the session's value: (-1, 3) checks branch 3 of the session's
// company. Any other number, 0 included, goes to the query as given. A failed look-up counts as
// not released and leads to the same warning as a switch that is off.
bool TdmFuncoesGeraisServer::VuvoduzoLiberado(TJSONCallback* cbPfMensagem, int PEmpresa, int PRevenda,
                                              bool ExibirMensagem) {
    bool liberado = false;
    try {
        liberado = ChaveLigada(QStringLiteral("VWB_PARAMETRO"), QStringLiteral("VUVODUZO"),
                               PEmpresa == -1 ? Aplicacao->Empresa : PEmpresa,
                               PRevenda == -1 ? Aplicacao->Revenda : PRevenda);
    } catch (const std::exception&) {
        liberado = false;
    }
    // The warning is a single JSON string, the dialog type and the text joined by
    // SeparadorMensagem. It needs both the flag and a callback; the return value is the same
    // whether or not it is sent.
    if (!liberado && ExibirMensagem && cbPfMensagem) {
        cbPfMensagem->Execute(nlohmann::json(
            (QStringLiteral("mtWarning") + SeparadorMensagem +
             QStringLiteral("Vuvoduzo não liberado para uso nesta revenda."))
                .toStdString()));
    }
    return liberado;
}

bool TdmFuncoesGeraisServer::BuscaMenuLiberado(int PMenu, int PUsuario) {
    // User 0 in group 0 gets every menu without a row in GER_USUARIO_MENU. The test on the user
    // comes first, so BuscaGrupo runs only for user 0; if its group is not 0, the table decides as
    // for other users.
    if (PUsuario == 0 && BuscaGrupo(PUsuario) == 0) {
        return true;
    }
    return PrimeiroValorSQL(QStringLiteral("select 1 from GER_USUARIO_MENU where MENU = :MENU and USUARIO = :USUARIO "
                                           "and EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Sessao()
                                .Inteiro(QStringLiteral("MENU"), PMenu)
                                .Inteiro(QStringLiteral("USUARIO"), PUsuario)
                                .Params)
        .isValid();
}

// The query selects a constant, so only the existence of a row matters. The series is not part of
// the filter: a note with this number in any series of the branch counts if its PROCESSO_CUMMINS
// is 'C'.
bool TdmFuncoesGeraisServer::VerificaSeNotaVodida(const QString& PEmpresa, const QString& PRevenda,
                                                  const QString& NroNota) {
    return PrimeiroValorSQL(QStringLiteral("select 1 from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = "
                                           ":REVENDA and NUMERO_NOTA_FISCAL = :NOTA and PROCESSO_CUMMINS = 'C'"),
                            TValoresSQL()
                                .InteiroDoTexto(QStringLiteral("EMPRESA"), PEmpresa)
                                .InteiroDoTexto(QStringLiteral("REVENDA"), PRevenda)
                                .InteiroDoTexto(QStringLiteral("NOTA"), NroNota)
                                .Params)
        .isValid();
}

// ENDERECO_MALA picks the address: 1 takes UF_ENTREGA, 2 takes UF_COBRANCA, and other values take
// the branch's state. With UF_ENTREGA "SP", UF_COBRANCA "RJ" and a 2, the result is "RJ"; were
// UF_COBRANCA blank, it would be the branch's state.
QString TdmFuncoesGeraisServer::RetornaUFCliente(int Empresa, int Revenda, int Cliente) {
    const QString ufRevenda =
        PrimeiroValorSQL(QStringLiteral("select UF from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                         TValoresSQL()
                             .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                             .Inteiro(QStringLiteral("REVENDA"), Revenda)
                             .Params)
            .toString();
    const QVariantList cliente = PrimeiraLinhaSQL(
        QStringLiteral("select UF_ENTREGA, UF_COBRANCA, ENDERECO_MALA from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), Cliente).Params);
    // value() is used instead of at() because the list is empty for an unknown customer; it then
    // gives 0, which leads to the branch's state.
    const int endereco = cliente.value(2).toInt();
    const QString uf = endereco == 1   ? cliente.value(0).toString()
                       : endereco == 2 ? cliente.value(1).toString()
                                       : ufRevenda;
    return uf.isEmpty() ? ufRevenda : uf;
}

bool TdmFuncoesGeraisServer::RetornaCMC7Dividido(const QString& pCMC7, int& pBanco, int& pAgencia, int& pNroCheque,
                                                 QString& pConta) {
    // Outputs are cleared before any check, so a false return leaves zeros and an empty account,
    // never values from an earlier call.
    pBanco = 0;
    pAgencia = 0;
    pNroCheque = 0;
    pConta.clear();
    // Positions count from 0, and character 0 is skipped: bank in 1 to 3, agency in 4 to 7, cheque
    // in 13 to 18. As integers they lose leading zeros, so "000567" becomes 567.
    const QString banco = pCMC7.mid(1, 3).trimmed();
    const QString agencia = pCMC7.mid(4, 4).trimmed();
    const QString cheque = pCMC7.mid(13, 6).trimmed();
    if (!IsNumber(banco) || !IsNumber(agencia) || !IsNumber(cheque)) {
        return false;
    }
    pBanco = banco.toInt();
    pAgencia = agencia.toInt();
    pNroCheque = cheque.toInt();
    const QVariant digitos = PrimeiroValorSQL(
        QStringLiteral("select NRO_DIGITOS_CONTA from GER_CONFIGURACAO_CMC7 where NRO_BANCO = :BANCO"),
        TValoresSQL().Inteiro(QStringLiteral("BANCO"), pBanco).Params);
    // A bank without a configuration row leaves pConta empty while the method still returns true,
    // so callers must check the account separately.
    if (digitos.isValid()) {
        const int tamanho = digitos.toInt();
        // The account sits right-aligned in the ten characters 22 to 31. With 7 digits configured,
        // reading starts at 22 + 3 = 25 and ends at 31, leaving out the three characters before
        // it.
        pConta = pCMC7.mid(22 + (10 - tamanho), tamanho).trimmed();
    }
    return true;
}

// The deciding note is the one with the highest CONTATO, not the latest date, among those with
// status 'F' dated up to and including the limit. Subtype "S" with type "S" gives "1", with type
// "E" gives "2"; anything else, or no note, gives "0".
QString TdmFuncoesGeraisServer::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda,
                                                                       const QString& Veiculo,
                                                                       const QString& DataLimite, int& pCliente,
                                                                       QString& pFisJur) {
    pCliente = 0;
    pFisJur.clear();
    const QVariantList nota = PrimeiraLinhaSQL(
        QStringLiteral(
            "select TT.TIPO, TT.SUBTIPO_TRANSACAO, FC.CLIENTE, FC.FISJUR from FAT_MOVIMENTO_CAPA MC inner join "
            "FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA and "
            "MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and "
            "MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR inner join FAT_TIPO_TRANSACAO TT on "
            "TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO inner join FAT_CLIENTE FC on FC.CLIENTE = MC.CLIENTE where "
            "MC.EMPRESA = :EMPRESA and MC.REVENDA = :REVENDA and MC.STATUS = 'F' and MC.CONTATO > 0 and "
            "MC.DTA_ENTRADA_SAIDA <= :LIMITE and MV.VEICULO = :VEICULO order by MC.CONTATO desc"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), pRevenda)
            .Data(QStringLiteral("LIMITE"), StrToDateTime(DataLimite))
            .Texto(QStringLiteral("VEICULO"), Veiculo)
            .Params);
    if (nota.isEmpty()) {
        return QStringLiteral("0");
    }
    // Filled before the subtype is tested, so a "0" can come back together with a customer; only
    // when no note is found do they stay 0 and empty.
    pCliente = nota.at(2).toInt();
    pFisJur = nota.at(3).toString();
    if (nota.at(1).toString() != QLatin1String("S")) {
        return QStringLiteral("0");
    }
    const QString tipo = nota.at(0).toString();
    return tipo == QLatin1String("S") ? QStringLiteral("1")
           : tipo == QLatin1String("E") ? QStringLiteral("2")
                                        : QStringLiteral("0");
}

// Looks only in the session's branch and measures validity against the processing date, not the
// clock. Both end dates are inclusive, and a null DTA_FINAL means the contract is still open.
QString TdmFuncoesGeraisServer::RetornaContratosManutencao(const QString& PChassi) {
    QString contratos;
    for (const QVariantList& linha : LinhasSQL(
             QStringLiteral("select CM.CONTRATO from OFI_CONTRATO_MANUTENCAO CM inner join OFI_CONTRATO_CHASSI CC on "
                            "CC.EMPRESA = CM.EMPRESA and CC.REVENDA = CM.REVENDA and CC.CONTRATO = CM.CONTRATO where "
                            "CM.EMPRESA = :EMPRESA and CM.REVENDA = :REVENDA and CC.CHASSI = :CHASSI and "
                            "CM.DTA_INICIAL <= :DIA and (CM.DTA_FINAL is null or CM.DTA_FINAL >= :DIA) order by "
                            "CM.CONTRATO"),
             TValoresSQL()
                 .Sessao()
                 .Texto(QStringLiteral("CHASSI"), PChassi)
                 .Data(QStringLiteral("DIA"), Aplicacao->DataProcessamento)
                 .Params)) {
        // Every number gets a trailing separator, so contracts 12 and 15 build "12, 15, ";
        // RetiraVirgulasExtremas then handles the leftover comma at the end.
        contratos += linha.at(0).toString() + QStringLiteral(", ");
    }
    return RetiraVirgulasExtremas(contratos);
}

QString TdmFuncoesGeraisServer::BuscaDescricaoFuncao(int pfFuncao) {
    const QVariant descricao =
        PrimeiroValorSQL(QStringLiteral("select DES_FUNCAO from GER_FUNCAO where FUNCAO = :FUNCAO"),
                         TValoresSQL().Inteiro(QStringLiteral("FUNCAO"), pfFuncao).Params);
    // The fallback text is for a function with no row; a row with a blank description comes back
    // blank.
    return descricao.isValid() ? descricao.toString() : QStringLiteral("FUNÇÃO NÃO ENCONTRADA");
}
