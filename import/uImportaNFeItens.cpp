// The dialog's item side: each XML item goes through the item engine with the dialog's options and
// the incoming-invoice pair's datasets, and the engine's outcome comes back into the dialog.

#include <QCheckBox>
#include <QLineEdit>

#include "controls/EditNumero.h"
#include "core/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaItemXML.h"
#include "import/ufrmImportaNFe.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"

TOpcoesItemXML& TfrmImportaNFe::OpcoesDoItem() {
    if (!opcoesItem_) {
        opcoesItem_ = std::make_shared<TOpcoesItemXML>();
    }
    TOpcoesItemXML& o = *opcoesItem_;
    o.bPbTrasquel = bPbTrasquel;
    o.sPbMsgErroTrasquel = sPbMsgErroTrasquel;
    o.sPbMsgAdvertTrasquel = sPbMsgAdvertTrasquel;

    o.bPbGerarPreNota = bPbGerarPreNota;
    o.iPvNumeroPreNF = iPvNumeroPreNF;
    o.sPvSeriePreNF = sPvSeriePreNF;
    o.iPvContadorPreNF = iPvContadorPreNF;
    o.sPbSerie = sPbSerie;
    o.iPbContador = iPbContador;
    o.TipoTransacao = TransacaoEscolhida();
    o.TipoTransacaoTipo =
        TextoDe(QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"),
                {{"T", o.TipoTransacao}});
    o.SubtipoTransacao = SubtipoTransacao(o.TipoTransacao);
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    const TField* fonte = capa.Active() ? capa.FindField(QStringLiteral("FONTE")) : nullptr;
    o.Fonte = fonte ? fonte->AsInteger() : 0;

    o.CodFornecedor = edtCodFornecedor->Text();
    o.UFFornecedor = edtUFFornecedor->text();
    o.CNPJouCPF = edtCNPJouCPF->text();
    o.sPbCliForSimplesNacional =
        sPbCliForSimplesNacional.isEmpty() ? QStringLiteral("N") : sPbCliForSimplesNacional;

    o.rdgTagItemXML = rdgTagItemXML->ItemIndex();
    o.ckbRemoverZeros = ckbRemoverZeros->isChecked();
    o.ckbRemoverBarras = ckbRemoverBarras->isChecked();
    o.ckbRemovertraco = ckbRemovertraco->isChecked();
    o.ckbRemoverEspacos = ckbRemoverEspacos->isChecked();
    o.ckbRemoveponto = ckbRemoveponto->isChecked();
    o.rgpRetirar = rgpRetirar->ItemIndex();
    o.EdtRetirar = EdtRetirar->text();
    o.radTipo = radTipo->ItemIndex();
    o.edtSufixo = edtSufixo->text();
    o.ckbCodigocomCor = ckbCodigocomCor->isChecked();

    o.cdsitemseleciona = cdsitemseleciona.get();
    o.bPvOpcaoAtualizaItem = bPvOpcaoAtualizaItem;
    o.bPvOpcaoAtualizaFCI = bPvOpcaoAtualizaFCI;
    o.bPvFCIUsaFEPS = bPvFCIUsaFEPS;
    o.bPvOpcaoAtualizaCEST = bPvOpcaoAtualizaCEST;
    o.bPvOpcaoNaoAtualizarGTINviaXML = bPvOpcaoNaoAtualizarGTINviaXML;

    o.rdgImportaMVA = rdgImportaMVA->ItemIndex();
    o.rdgImportacst = rdgImportacst->ItemIndex();
    o.rdgBuscaNCM = rdgBuscaNCM->ItemIndex();
    o.chkRegimeEspecialST = chkRegimeEspecialST->isChecked();
    o.bPvImportarvOutro = bPvImportarvOutro;

    o.chkAPedidos = chkAPedidos->isChecked();
    o.rgBaixaPedido = rgBaixaPedido->ItemIndex();
    o.bPvIncluirNota = bPvIncluirNota;
    o.bPvOpcaoAtualizaNota = bPvOpcaoAtualizaNota;
    o.bPvOpcaoNaoImportaXMLSemPed = bPvOpcaoNaoImportaXMLSemPed;
    o.UsaNissanRIM = UsaNissanRIM;
    o.sPvPedidoVolvo = sPvPedidoVolvo;
    o.cdsPvAtualizaItemNotaConformeXML = cdsPvAtualizaItemNotaConformeXML.get();
    o.cdsPvItens = cdsPvItens.get();
    o.cdsCapa = &capa;
    o.cdsItemDevolucao = cdsItemDevolucao.get();
    o.iPvContaNotaDevol = iPvContaNotaDevol;

    o.sPvCalcularICMSSTBruto =
        sPvCalcularICMSSTBruto.isEmpty() ? QStringLiteral("N") : sPvCalcularICMSSTBruto;
    o.bPbItemComTrocaTributacao = bPbItemComTrocaTributacao;
    o.sPvMotivoDesonerado = sPvMotivoDesonerado;
    o.rLcTotBaseIpi = rLcTotBaseIpi;
    o.fLcValBaseFCPST = fLcValBaseFCPST;
    o.fLcValFCPST = fLcValFCPST;
    o.fPvValICMSDiferido = fPvValICMSDiferido;
    o.bNaoImportaXMLSemPedido = bNaoImportaXMLSemPedido;
    o.sPvPedidosNaoEncontrado = sPvPedidosNaoEncontrado;
    o.strPvArquivoPedidosNaoEncontrado = strPvArquivoPedidosNaoEncontrado;
    o.IncluiItemNovo = IncluiItemNovo;
    o.SelecionaPedidoNissan = SelecionaPedidoNissan;
    return o;
}

void TfrmImportaNFe::GuardaResultadoDoItem(const TOpcoesItemXML& o) {
    sPbMsgErroTrasquel = o.sPbMsgErroTrasquel;
    sPbMsgAdvertTrasquel = o.sPbMsgAdvertTrasquel;
    iPvContaNotaDevol = o.iPvContaNotaDevol;
    sPvCalcularICMSSTBruto = o.sPvCalcularICMSSTBruto;
    bPbItemComTrocaTributacao = o.bPbItemComTrocaTributacao;
    sPvMotivoDesonerado = o.sPvMotivoDesonerado;
    rLcTotBaseIpi = o.rLcTotBaseIpi;
    fLcValBaseFCPST = o.fLcValBaseFCPST;
    fLcValFCPST = o.fLcValFCPST;
    fPvValICMSDiferido = o.fPvValICMSDiferido;
    bNaoImportaXMLSemPedido = o.bNaoImportaXMLSemPedido;
    sPvPedidosNaoEncontrado = o.sPvPedidosNaoEncontrado;
    strPvArquivoPedidosNaoEncontrado = o.strPvArquivoPedidosNaoEncontrado;
}

bool TfrmImportaNFe::ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) {
    TOpcoesItemXML& opcoes = OpcoesDoItem();
    if (Indice == 0) {
        // Each invoice starts without links and without the PIS/COFINS of an earlier one.
        IniciaListaDevolucao(opcoes);
        opcoes.bPvPisCofinsPorReferencia = false;
    }
    bool importado = false;
    try {
        TImportaItemXML motor(opcoes, *dmNotasEntrada->cdsNFEntradaItem);
        importado = motor.ImportaItemXML(Nota, Indice);
    } catch (...) {
        GuardaResultadoDoItem(opcoes);
        throw;
    }
    GuardaResultadoDoItem(opcoes);
    return importado;
}

bool TfrmImportaNFe::AtualizaItensConformeXML(TNotaFiscalEletronica& Nota) {
    TOpcoesMapeamento mapeamento;
    mapeamento.bPvSubtItensComConfirmacaoAutomatica = bPvSubtItensComConfirmacaoAutomatica;
    mapeamento.MostraMapeamento = MostraMapeamento;
    ::AtualizaItensConformeXML(OpcoesDoItem(), mapeamento, Nota);
    return true;
}

bool TfrmImportaNFe::GravaDadosPreNota(TNotaFiscalEletronica& Nota) {
    return ::GravaDadosPreNota(OpcoesDoItem(), Nota, cbxViaTransporte->KeyValue().toInt());
}

void TfrmImportaNFe::GravaItemDevolucao() {
    TOpcoesItemXML& opcoes = OpcoesDoItem();
    const bool gravou = ::GravaItemDevolucao(opcoes, QStringLiteral("TfrmImportaNFe"));
    iPvContaNotaDevol = opcoes.iPvContaNotaDevol;
    // The links are part of the invoice: without them it does not stand.
    if (!gravou) {
        throw Exception(QStringLiteral("Erro ao gravar tabela FAT_MOVIMENTO_ITEM_DEVOLUCAO."));
    }
}
