// Customer-service contacts of the general client module: each answered by the server twin.

#include "core/connection/udmConexao.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmGeralServer.h"

// Hands contact work to dmGeralServer_ and returns its answer. The short FechaContatoPosVenda adds
// the main connection of dmConexao and goes through the long overload, while saving and
// distributing contacts lend the server the cbMensagemGeral pointer, whose ownership stays with
// this module.
void TdmGeral::FechaContatoPosVenda(TSQLConnection* Conexao, int Empresa, int Revenda, qint64 Contato,
                                    const QString& Banco, int TipoPesquisa) {
    dmGeralServer_->FechaContatoPosVenda(Conexao, Empresa, Revenda, Contato, Banco, TipoPesquisa);
}

void TdmGeral::FechaContatoPosVenda(int Empresa, int Revenda, qint64 Contato, const QString& Banco,
                                    int TipoPesquisa) {
    FechaContatoPosVenda(dmConexao->SQLConnection, Empresa, Revenda, Contato, Banco, TipoPesquisa);
}

qint64 TdmGeral::GravaContatoCampanha(const TContatoCampanha& Dados) {
    return dmGeralServer_->GravaContatoCampanha(Dados, cbMensagemGeral.get());
}

void TdmGeral::DistribuiContatos(TDistribuicaoContatos Dados, TDateTime pDataInicialContato) {
    // A zero date travels as a null string. Dados is a copy, so the caller's structure keeps its
    // own date.
    Dados.pDataInicialContato = pDataInicialContato == 0 ? QString() : DateToStr(pDataInicialContato);
    dmGeralServer_->DistribuiContatos(Dados, cbMensagemGeral.get());
}
