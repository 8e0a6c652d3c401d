// The client's title lookups: forwarders to the twin and the sellers' user codes.
#include <QStringList>

#include "core/utils/QORUtilsArquivos.h"
#include "core/connection/udmConexao.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "modules/reports/UdmRelatoriosQueltaServer.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"

namespace {

// Runs a lookup on a copy of the rows; the caller's dataset takes the result only on success.
template <typename Chamada>
void Completa(TClientDataSet& pcdsFin, Chamada&& chamada) {
    // The server method changes this local packet in place. If it throws, SetData is not reached
    // and the exception goes on to the caller.
    TDataPacket pacote = pcdsFin.Data();
    chamada(pacote);
    pcdsFin.SetData(pacote);
    LiberaMemoria();
}

}  // namespace

TdmRelatoriosQueltaServer& TdmRelatoriosQuelta::Gemeo() const {
    // The cast is unchecked: Servidor() has to return the report server of this module, and
    // another type would be undefined behaviour.
    return *static_cast<TdmRelatoriosQueltaServer*>(Servidor());
}

void TdmRelatoriosQuelta::BuscaDevolucoesCheques(TClientDataSet& pcdsFin, const QString& pDataIni,
                                                 const QString& pDataFim) {
    Completa(pcdsFin, [&](TDataPacket& p) { Gemeo().BuscaDevolucoesCheques(p, pDataIni, pDataFim); });
}

void TdmRelatoriosQuelta::BuscaDevolucoesEfetuados(TClientDataSet& pcdsFin, const QString& pDataIni,
                                                   const QString& pDataFim) {
    Completa(pcdsFin, [&](TDataPacket& p) { Gemeo().BuscaDevolucoesEfetuados(p, pDataIni, pDataFim); });
}

void TdmRelatoriosQuelta::BuscaLancamentosEfetuados(TClientDataSet& pcdsFin, bool pBonus, bool pFloorPlan,
                                                    bool pHoldBack, bool pContribuicao, const QString& pDataIni,
                                                    const QString& pDataFim) {
    Completa(pcdsFin, [&](TDataPacket& p) {
        // Four flags in a row share one type, so a swapped pair would compile and quietly change
        // the payment formula. Keep the order the same on both sides.
        Gemeo().BuscaLancamentosEfetuados(p, pBonus, pFloorPlan, pHoldBack, pContribuicao, pDataIni, pDataFim);
    });
}

void TdmRelatoriosQuelta::BuscaValoresAdicionais(TClientDataSet& pcdsFin) {
    Completa(pcdsFin, [&](TDataPacket& p) { Gemeo().BuscaValoresAdicionais(p); });
}

void TdmRelatoriosQuelta::BuscaHistoricoTitulos(TClientDataSet& pcdsFin, TClientDataSet& pcdsHisTit) {
    // The history travels as a second local packet, to which the server appends. It is set back
    // only after Completa returns, so a failed lookup changes neither dataset.
    TDataPacket historico = pcdsHisTit.Data();
    Completa(pcdsFin, [&](TDataPacket& p) { Gemeo().BuscaHistoricoTitulos(p, historico); });
    pcdsHisTit.SetData(historico);
}

TDataPacket TdmRelatoriosQuelta::ValImpostoIBPT(const QString& pSituacoes, const QString& pUF, int pConsiderar,
                                                QString& pErro) {
    // Cleared first so that text left from an earlier call cannot be taken for an error of this
    // one.
    pErro.clear();
    return Gemeo().ValImpostoIBPT(pSituacoes, pUF, pConsiderar, pErro);
}

TDataPacket TdmRelatoriosQuelta::PosicaoTitulos(bool pSomenteRes, const QString& pComando, int pQuebraCont,
                                                const QString& pQuebras, int pTipoData, int pIdentificacao, bool pTipo2,
                                                bool pTipo5, int pVencerVencido, TDateTime pDataFim, int pNroDias1,
                                                int pNroDias2, int pNroDias3, int pNroDias4, QString& pErro,
                                                bool ConsiderarTitulosFinalSemana, bool ImprimeHistorico) {
    // The end date crosses as text made by DateTimeToStr, so its form follows the format settings
    // in force; the server has to read it with matching ones.
    return Gemeo().PosicaoTitulos(pSomenteRes, pComando, pQuebraCont, pQuebras, pTipoData, pIdentificacao, pTipo2,
                                  pTipo5, pVencerVencido, DateTimeToStr(pDataFim), pNroDias1, pNroDias2, pNroDias3,
                                  pNroDias4, pErro, ConsiderarTitulosFinalSemana, ImprimeHistorico);
}

TDataPacket TdmRelatoriosQuelta::EstoqueGerencialVei(const QString& pComando, const QString& pFinanceira,
                                                     QString& pErro) {
    return Gemeo().EstoqueGerencialVei(pComando, pFinanceira, pErro);
}

QString TdmRelatoriosQuelta::BuscarVendedor(const QString& pCodigo, int pEmpresa, int pRevenda) {
    QStringList codigos;
    // Each part must be a whole number, with spaces around it allowed. An empty list also throws,
    // because splitting an empty text yields one empty part, and so does a doubled comma as in
    // "3,,5".
    for (const QString& parte : pCodigo.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 codigo = parte.trimmed().toLongLong(&ok);
        if (!ok) {
            throw Exception(QStringLiteral("Lista de vendedores inválida: [%1].").arg(pCodigo));
        }
        // The number is written out again instead of keeping the caller's text, so "12, 007"
        // becomes "12, 7" and only digits or a minus sign reach the statement.
        codigos.append(QString::number(codigo));
    }
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(pRevenda);
    // An IN list of varying length cannot be bound as one parameter, so the checked codes are
    // inserted as text, while company and branch are bound. Both come from the caller, not from
    // the session as in the server's title lookups.
    auto usuarios = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select USUARIO from FAT_VENDEDOR where REVENDA = :REVENDA and EMPRESA = :EMPRESA and "
                       "VENDEDOR in (%1)")
            .arg(codigos.join(QStringLiteral(", "))),
        &params);
    QStringList resultado;
    while (usuarios->Next()) {
        resultado.append(QString::number(usuarios->Value(0).toLongLong()));
    }
    // The user codes come back in the same comma-separated form as the input; the text is empty
    // when no seller matches.
    return resultado.join(QStringLiteral(", "));
}
