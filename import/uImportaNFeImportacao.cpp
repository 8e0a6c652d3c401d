// The import of one NF-e file (btnOKClick): the checks, the invoice key, then header, items and
// the steps after them inside one database transaction. Anything that refuses or fails rolls the
// whole invoice back, so the same file imports cleanly on the next try; the order file and the
// internal message are written only once the database has its answer.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <optional>

#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/connection/uRelogioDaNota.h"
#include "core/connection/udmConexao.h"
#include "core/context/uAplicacao.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/utils/QORUtilsArquivos.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaNFeAuxiliares.h"
#include "import/uNotaJaLida.h"
#include "import/ufrmImportaNFe.h"
#include "modules/crm/udmCACServer.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

namespace {

QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

const QString kArquivoPedidos = QStringLiteral("PedidosNaoEncontrados.txt");

QString CaminhoPedidos() {
    return QDir(Aplicacao->PastaExecutavel.isEmpty() ? QCoreApplication::applicationDirPath()
                                                     : Aplicacao->PastaExecutavel)
        .filePath(kArquivoPedidos);
}

// A yes/no question; a run without a person takes semBatch and writes it to the run's message file.
bool Pergunta(const QString& texto, TMsgDlgBtn respostaSemUsuario) {
    TMessageDialogSpec pergunta = DialogoLocalizado(texto, mtConfirmation, {mbYes, mbNo});
    pergunta.HeadlessAnswer = respostaSemUsuario;
    return Dialogs().ShowMessage(pergunta) == mrYes;
}

// The header posts of one invoice's transaction. Without a person every refused post raises and the
// invoice's own transaction is then undone whole, so the posts inside it take no savepoint. The
// contact the invoice made is known only while its transaction lasts.
class TPostsDaNota {
public:
    explicit TPostsDaNota(bool inteira) : anterior_(dmNotasEntrada->TransacaoTudoOuNada) {
        dmNotasEntrada->TransacaoTudoOuNada = inteira;
    }
    ~TPostsDaNota() {
        dmNotasEntrada->TransacaoTudoOuNada = anterior_;
        dmNotasEntrada->EsqueceContatoFeito();
    }
    TPostsDaNota(const TPostsDaNota&) = delete;
    TPostsDaNota& operator=(const TPostsDaNota&) = delete;

private:
    bool anterior_;
};

// Undoes the invoice in the database and in the datasets that showed it.
void DesfazImportacao(bool transacaoPropria) {
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    TClientDataSet& itens = *dmNotasEntrada->cdsNFEntradaItem;
    for (TClientDataSet* dados : {&itens, &capa}) {
        if (dados->Active() && (dados->State() == dsEdit || dados->State() == dsInsert)) {
            dados->Cancel();
        }
    }
    if (transacaoPropria && dmConexao->EmTransacao()) {
        dmConexao->RollbackTransacao();
    }
    // Their rows were written by the transaction just undone. A set left open empty keeps its
    // fields: the next file fills it in place instead of opening it again.
    for (TClientDataSet* dados : {&itens, &capa}) {
        if (dados->Active() && dados->State() == dsBrowse) {
            dados->EmptyDataSet();
        } else {
            dados->Close();
        }
    }
}

}  // namespace

void TfrmImportaNFe::ImportaXMLPub(bool pMostrarSUBSTITUIR_ITENS_XML) {
    bPvSubtItensComConfirmacaoAutomatica = !pMostrarSUBSTITUIR_ITENS_XML;
    btnOKClick();
}

void TfrmImportaNFe::Erro(const QString& Texto) {
    if (bPbTrasquel) {
        sPbMsgErroTrasquel = Texto;
    }
    ExibeMensagem(Texto, mtError, {mbOK});
}

bool TfrmImportaNFe::PreNotaEscolhida() const {
    return Aplicacao->MostrarParametrosTirvane && rdgTagItemXML->ItemIndex() == 1 && bPbGerarPreNota;
}

bool TfrmImportaNFe::ConfirmaNovoContador(bool ComObservacaoRIM) {
    QString texto = Texto("Já existe uma nota fiscal com o mesmo número cadastrada no sistema.") +
                    QStringLiteral("\rIncluir a nota fiscal com um novo número no contador ?");
    if (ComObservacaoRIM) {
        texto += Texto(
            "\r\rSe confirmar essa operação, deverá ser avaliada a necessidade de exclusão da outra nota "
            "já existente, pois notas pendentes de efetivação são enviadas para o RIM-Nissan.");
    }
    if (bPbTrasquel) {
        // The batch's rule is yes; a run without a person still notes the answer in its message file.
        if (Dialogs().Mode() != TDialogMode::OnScreen) {
            Pergunta(texto, mbYes);
        }
        return true;
    }
    return Pergunta(texto, mbYes);
}

void TfrmImportaNFe::ExcluiParametrosImportacaoXML(const QString& Serie, const QString& TipoTransacao,
                                                   int Contador, double NumeroNota) {
    dmConexao->SQLConnection->Execute(
        QStringLiteral(
            "delete from FAT_PARAMETROS_IMPORTACAO_XML where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO "
            "and CONTADOR = :CONTADOR"),
        &ImportaNFe::ChaveNota(NumeroNota, Serie, TipoTransacao, Contador));
}

void TfrmImportaNFe::btnOKClick() {
    bPvIncluirNota = true;
    bPvContadorZeroLivre = false;
    iPvContaNotaDevol = 0;

    const QString arquivo = edtNFe->text();
    // The batch lends the document it has just read from this very file: the file is only looked for,
    // as one gone meanwhile is not imported, and not read again.
    TNotaFiscalEletronica* lida = TNotaJaLida::Para(arquivo);
    if (arquivo.isEmpty() || !QFile::exists(arquivo)) {
        Erro(QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(arquivo));
        return;
    }
    auto falta = [this](const QString& oQue) {
        Erro(Texto("[Erro 2108] Necessário informar %1 para inclusão da Nota Fiscal.").arg(oQue));
    };
    if (cbxTipoTransacao->KeyValue().isNull() || edtTransacao->text().isEmpty()) {
        return falta(Texto("a Transação de Entrada"));
    }
    if (cbxViaTransporte->KeyValue().isNull()) {
        return falta(QStringLiteral("a Via de Transporte"));
    }
    if (edtCodFornecedor->text().trimmed().isEmpty()) {
        return falta(QStringLiteral("o Fornecedor com UF cadastrado"));
    }
    if (edtDepartamento->Text().isEmpty()) {
        return falta(QStringLiteral("o Departamento"));
    }
    if (!rgdNotaOrigem->isHidden() && ImageOK->isHidden()) {
        // A run without a person goes on without the origin: it cannot validate one.
        if (Pergunta(Texto("Nota fiscal de origem da devolução existe no sistema?"), mbNo)) {
            return falta(rgdNotaOrigem->title());
        }
    }
    if (edtNotaOrigem && !edtNotaOrigem->text().isEmpty() && !edtSerieOrigem->text().isEmpty()) {
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        params.CreateParam(ftFloat, QStringLiteral("CUPOM")).SetAsFloat(edtNotaOrigem->text().toDouble());
        params.CreateParam(ftString, QStringLiteral("TRANSACAO"))
            .SetAsString(cbxTransacaoOrigem->KeyValue().toString());
        params.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(edtSerieOrigem->text());
        auto cursor = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral(
                "select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where EMPRESA = "
                ":EMPRESA and REVENDA = :REVENDA and NUMERO_CUPOM = :CUPOM and TIPO_TRANSACAO = "
                ":TRANSACAO and NOTA_REFERENTE_NFCE = 'S' and STATUS = 'F' and SERIE_NF_REFERENTE_NFCE = "
                ":SERIE"),
            &params);
        if (cursor->Next()) {
            Erro(Texto("[Erro 3706] Já foi Impressa uma Nota Fiscal para esta NFC-e !") +
                 QStringLiteral("\r\n") +
                 QStringLiteral("Cancele a Nota Fiscal nro. [%1]/[%2] antes de devolver a NFC-e!")
                     .arg(cursor->Value(0).toLongLong())
                     .arg(cursor->Value(1).toString()));
            return;
        }
    }

    sPvPedidosNaoEncontrado.clear();
    // Only this import's lines: the file keeps the earlier ones, and they are added after them.
    strPvArquivoPedidosNaoEncontrado.clear();
    dmNotasEntrada->imprime_nota = false;

    std::unique_ptr<TNotaFiscalEletronica> propria;
    if (lida == nullptr) {
        QFile xml(arquivo);
        if (!xml.open(QIODevice::ReadOnly)) {
            Erro(QStringLiteral("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(arquivo));
            return;
        }
        propria = std::make_unique<TNotaFiscalEletronica>();
        QString erroLeitura;
        // A file the reader cannot fill stops here, with the reader's own words.
        if (XMLToNotaFiscal(xml.readAll(), *propria, erroLeitura)) {
            bPbNotaImportada = false;
            Erro(erroLeitura.isEmpty() ? QStringLiteral("Erro ao montar Nota") : erroLeitura);
            return;
        }
        lida = propria.get();
    }
    TNotaFiscalEletronica& nota = *lida;

    if (sPbObrigaXMLCNPJ == QLatin1String("S") && nota.Destinatario->CNPJCPF() != Aplicacao->CNPJ) {
        Erro(QStringLiteral(
                 "[Erro 2608] CNPJ do Destinatário do arquivo diferente da CNPJ da Revenda logada.") +
             QStringLiteral("\r\n\r\n") +
             Texto(
                 "Nota não pode ser importada devido a marcação do parâmetro em: [Configuração - Cadastros - "
                 "Empresas e Revendas - aba Parâmetros - SubAba Outros Parâmetros] campo [Bloquear "
                 "importação do "
                 "XML de entrada quando o CNPJ do destinatário for diferente do CNPJ da Revenda]."));
        return;
    }

    sPbSerie = QString::number(nota.Identificacao->serie);
    sPbNaturezaOperacao = nota.Identificacao->natOp;
    const QString transacao = TransacaoEscolhida();
    const double numero = nota.Identificacao->nNF;
    sPvNumeroNota = QString::number(numero, 'f', 0);
    if (Aplicacao->MostrarParametrosTirvane && rdgTagItemXML->ItemIndex() == 1) {
        bPbGerarPreNota = Pergunta(QStringLiteral("Deseja gerar uma Pré-Nota para o XML importado?"), mbNo);
    } else {
        bPbGerarPreNota = false;
        TParams chave;
        chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
        chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
        chave.CreateParam(ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
        chave.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(sPbSerie);
        chave.CreateParam(ftString, QStringLiteral("TRANSACAO")).SetAsString(transacao);
        auto existente = dmConexao->SQLConnection->OpenCursor(
            QStringLiteral(
                "select CLIENTE, STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = "
                ":REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and "
                "TIPO_TRANSACAO = :TRANSACAO and CONTADOR = 0"),
            &chave);
        bPvContadorZeroLivre = !existente->Next();
        if (!bPvContadorZeroLivre) {
            const bool rim = UsaNissanRIM && existente->Value(0).toString() == edtCodFornecedor->Text();
            const QString status = existente->Value(1).toString();
            if (ConfirmaNovoContador(rim)) {
                auto maior = dmConexao->SQLConnection->OpenCursor(
                    QStringLiteral(
                        "select max(CONTADOR) from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                        "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = "
                        ":SERIE and TIPO_TRANSACAO = :TRANSACAO"),
                    &chave);
                iPbContador = (maior->Next() ? maior->Value(0).toInt() : 0) + 1;
                bPvIncluirNota = true;
            } else {
                if (!bPvOpcaoAtualizaNota) {
                    Abort();
                }
                if (status == QLatin1String("F")) {
                    ExibeMensagem(
                        QStringLiteral("A nota [%1] série [%2] transação [%3] contador [%4] já está "
                                       "consolidada no sistema.")
                            .arg(QString::number(numero, 'f', 0), sPbSerie, transacao)
                            .arg(iPbContador),
                        mtInformation, {mbOK});
                    Abort();
                }
                if (!Pergunta(Texto("Já existe uma nota fiscal com o mesmo número cadastrada no sistema.") +
                                  Texto("\rAtualizar a nota fiscal já existente com os dados do XML ?"),
                              mbNo)) {
                    Abort();
                }
                bPvIncluirNota = false;
            }
        }
    }

    bPbNotaImportada = true;
    sPbTemBaseICMSReduzido = QStringLiteral("N");
    const bool transacaoPropria = !dmConexao->EmTransacao() || AssumeTransacaoAberta;
    // Without its transaction the invoice would be written statement by statement: a lock that
    // lets go half-way would leave half of it behind.
    if (transacaoPropria && !dmConexao->EmTransacao() && !dmConexao->IniciaTransacao()) {
        bPbNotaImportada = false;
        throw Exception(dmConexao->GetMensagemErro());
    }
    // Every value the invoice stores with the database clock is the moment it was written: the
    // clock is read once for the whole transaction, and again for what is written after it.
    std::optional<TRelogioDaNota> relogio(std::in_place);
    const TPostsDaNota posts(transacaoPropria && Dialogs().Mode() == TDialogMode::Headless);
    try {
        ImportaNoBanco(nota);
    } catch (...) {
        bPbNotaImportada = false;
        relogio.reset();
        DesfazImportacao(transacaoPropria);
        if (transacaoPropria) {
            GravaLogFalhaDevolucao(std::current_exception());
        }
        // What the order rule asked to keep outside the database stays kept.
        if (bNaoImportaXMLSemPedido) {
            GravaPedidosNaoEncontrados();
        }
        throw;
    }
    if (!bPbNotaImportada) {
        relogio.reset();
        DesfazImportacao(transacaoPropria);
        if (bNaoImportaXMLSemPedido) {
            GravaPedidosNaoEncontrados();
        }
        return;
    }
    const bool avisaPedidos = !strPvArquivoPedidosNaoEncontrado.isEmpty() && chkAPedidos->isChecked();
    // The notice is a row of the database: written in the invoice's transaction, it stands or falls
    // with the invoice, also when the process dies right after the commit.
    if (avisaPedidos) {
        GravaAvisoPedidos();
    }
    relogio.reset();
    if (transacaoPropria && !dmConexao->ComitaTransacao()) {
        bPbNotaImportada = false;
        DesfazImportacao(transacaoPropria);
        throw Exception(dmConexao->GetMensagemErro());
    }
    if (avisaPedidos) {
        GravaArquivoPedidos();
    }
    if (PreNotaEscolhida()) {
        dmNotasEntrada->imprime_nota = true;
        const QString aviso = Texto("Número: ") + QString::number(iPvNumeroPreNF) + QStringLiteral("\r\n") +
                              Texto("Série: ") + sPvSeriePreNF + QStringLiteral("\r\n") +
                              QStringLiteral("Contador: ") + QString::number(iPvContadorPreNF) +
                              QStringLiteral("\r\n") + Texto("Pré-nota gerada com sucesso!") +
                              QStringLiteral("\r\n") + QStringLiteral("A mesma pode ser conferida em:") +
                              QStringLiteral("\r\n") + Texto("Faturamento > Notas Fiscais > Manutenção");
        // It tells of the invoice just stored: it follows its commit onto the disk.
        dmConexao->SQLConnection->AfterDurable([aviso] { ExibeMensagem(aviso, mtInformation, {mbOK}); });
    }
}

// Steps from the header on; leaves bPbNotaImportada false when the invoice must not stand.
void TfrmImportaNFe::ImportaNoBanco(TNotaFiscalEletronica& Nota) {
    if (!ImportaCapaXML(Nota)) {
        ExibeMensagem(QStringLiteral("Nota fiscal já cadastrada."), mtInformation, {mbOK});
        if (bPbTrasquel) {
            sPbMsgErroTrasquel = QStringLiteral("Nota fiscal já cadastrada.");
        }
        bPbNotaImportada = false;
        return;
    }
    sPvMotivoDesonerado.clear();
    rLcTotBaseIpi = fLcValBaseFCPST = fLcValFCPST = fPvValICMSDiferido = 0;
    if (bPvOpcaoAtualizaItem && !AtualizaItensConformeXML(Nota)) {
        bPbNotaImportada = false;
        return;
    }
    bNaoImportaXMLSemPedido = false;
    {
        const TItensDaNota itens;
        for (int i = 0; i < static_cast<int>(Nota.Produtos.size()); ++i) {
            if (!ImportaItemXML(Nota, i)) {
                bPbNotaImportada = false;
                return;
            }
        }
    }
    if (bNaoImportaXMLSemPedido) {
        ExibeMensagem(QStringLiteral("Existe Item sem Pedido. Não será importado o XML. Verifique o arquivo "
                                     "PedidosNaoEncontrado"),
                      mtInformation, {mbOK});
        bPbNotaImportada = false;
        return;
    }
    if (PreNotaEscolhida() && !GravaDadosPreNota(Nota)) {
        // The freight is part of the pre-note: without it the file is not imported.
        Erro(QStringLiteral("Erro ao carregar o frete"));
        if (cdsFreteNFe && cdsFreteNFe->Active() && cdsFreteNFe->State() != dsBrowse) {
            cdsFreteNFe->Cancel();
        }
        bPbNotaImportada = false;
        return;
    }
    SomaItensNaCapa(Nota);
    GravaItemDevolucao();
    if (AntesDeConfirmar) {
        AntesDeConfirmar(Nota);
    }
}

void TfrmImportaNFe::SomaItensNaCapa(TNotaFiscalEletronica& Nota) {
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    auto campo = [&](TFieldNameLiteral nome) -> TField& { return camposDaCapa_.Field(capa, nome); };
    capa.Edit();
    if (!Nota.Identificacao->NFref.empty() && !Nota.Identificacao->NFref.front()->refNFe.isEmpty()) {
        campo("NFE_REFERENCIAL_CHAVE_ACESSO").SetAsString(Nota.Identificacao->NFref.front()->refNFe);
    }
    campo("VAL_BASE_IPI").SetAsFloat(rLcTotBaseIpi);
    campo("CALCULAR_ICMS_ST_BRUTO")
        .SetAsString(sPvCalcularICMSSTBruto.isEmpty() ? QStringLiteral("N") : sPvCalcularICMSSTBruto);
    campo("VAL_BCFCP_ST").SetAsFloat(fLcValBaseFCPST);
    campo("VAL_FCP_ST").SetAsFloat(fLcValFCPST);
    campo("VAL_ICMS_DIFERIDO").SetAsFloat(fPvValICMSDiferido);
    if (!sPvMotivoDesonerado.isEmpty()) {
        campo("MOTIVO_DESONERACAO").SetAsString(sPvMotivoDesonerado);
    }
    if (sPbTemBaseICMSReduzido == QLatin1String("S")) {
        campo("VAL_BASE_ICMS").SetAsFloat(Nota.TotalICMS->vBC);
        campo("VAL_ICMS").SetAsFloat(Nota.TotalICMS->vICMS);
    }
    if (campo("IMPOSTO_IMPORTACAO").AsFloat() != 0) {
        campo("NOTA_PRODUTO_IMPORTADO").SetAsString(QStringLiteral("S"));
        campo("SOMAR_II_TOTAL_NF").SetAsString(QStringLiteral("S"));
    }
    // Made once a thread and refilled: the sums of every invoice bind the same params.
    thread_local TParams chave{
        {ftInteger, QStringLiteral("EMPRESA")}, {ftInteger, QStringLiteral("REVENDA")},
        {ftFloat, QStringLiteral("NUMERO")},    {ftString, QStringLiteral("SERIE")},
        {ftString, QStringLiteral("TRANSACAO")}, {ftInteger, QStringLiteral("CONTADOR")}};
    chave[0].SetAsInteger(campo("EMPRESA").AsInteger());
    chave[1].SetAsInteger(campo("REVENDA").AsInteger());
    chave[2].SetAsFloat(campo("NUMERO_NOTA_FISCAL").AsFloat());
    chave[3].SetAsString(campo("SERIE_NOTA_FISCAL").AsString());
    chave[4].SetAsString(campo("TIPO_TRANSACAO").AsString());
    chave[5].SetAsInteger(campo("CONTADOR").AsInteger());
    auto somas = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "select sum(BASE_ICMS_AUX_OUTROS), sum(VALOR_ICMS_AUX_OUTROS), sum(BASE_ICMS), sum(VAL_ICMS), "
            "sum(BASE_ICMS_FSEE), sum(VAL_ICMS_FRETE_SEGURO), sum(VAL_CREDITO_ICMS_SIMPLES_NAC), "
            "sum(VAL_CRED_ICMS_SIMP_NAC_OUTRO), sum(VAL_BC_FCP), sum(VAL_ICMS_COMB_POBREZA), "
            "sum(VAL_BC_FCP_OUTROS), sum(VAL_FCP_OUTROS) from FAT_MOVIMENTO_ITEM where EMPRESA = :EMPRESA "
            "and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and "
            "TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR"),
        &chave);
    if (somas->Next()) {
        auto soma = [&somas](int i) { return somas->Value(i).toDouble(); };
        if (bPbItemComTrocaTributacao || soma(0) > 0) {
            campo("VAL_BASE_ICMS").SetAsFloat(soma(2));
            campo("VAL_ICMS").SetAsFloat(soma(3));
            campo("BASE_ICMS_AUX_OUTROS").SetAsFloat(soma(0));
            campo("VALOR_ICMS_AUX_OUTROS").SetAsFloat(soma(1));
            campo("BASE_ICMS_FSEE").SetAsFloat(soma(4));
            campo("VAL_ICM_FRETE_SEGURO").SetAsFloat(soma(5));
        }
        if (soma(6) > 0 || soma(7) > 0) {
            campo("VAL_CREDITO_ICMS_SIMPLES_NAC").SetAsFloat(soma(6));
            campo("VAL_CRED_ICMS_SIMP_NAC_OUTRO").SetAsFloat(soma(7));
        }
        campo("VAL_BC_FCP").SetAsFloat(soma(8));
        campo("VAL_ICMS_COMB_POBREZA").SetAsFloat(soma(9));
        campo("VAL_BC_FCP_OUTROS").SetAsFloat(soma(10));
        campo("VAL_FCP_OUTROS").SetAsFloat(soma(11));
    }
    static const QString kCapaNaoGravada = QString::fromUtf8("A capa da nota fiscal não foi gravada.");
    ImportaNFe::PostaAplicado(capa, kCapaNaoGravada);
}

void TfrmImportaNFe::GravaPedidosNaoEncontrados() {
    GravaArquivoPedidos();
    GravaAvisoPedidos();
}

void TfrmImportaNFe::GravaArquivoPedidos() {
    // The file grows over every import: rewriting it whole would cost more each time and, cut short,
    // lose what it held. The new lines go after the old ones, which stay as they were written, and
    // after the commit of an invoice they tell of has reached the disk.
    dmConexao->SQLConnection->AfterDurable(
        [caminho = CaminhoPedidos(), linhas = LinhasDoArquivo(strPvArquivoPedidosNaoEncontrado)] {
            AcrescentaLinhas(caminho, linhas);
        });
}

void TfrmImportaNFe::GravaAvisoPedidos() {
    const QString caminho = CaminhoPedidos();
    const QString mensagem = Texto("IMPORTAÇÃO DA NF-E [") + sPvNumeroNota + QStringLiteral(" / ") +
                             sPbSerie + QStringLiteral("] : PEDIDO(S) ") + sPvPedidosNaoEncontrado +
                             Texto(" DO XML NÃO ENCONTRADO.\r\nGERADO ARQUIVO NO CAMINHO: ") + caminho +
                             QStringLiteral(".");
    try {
        GravaMensagemHoraLivre(*dmConexao->SQLConnection, Aplicacao->Usuario, Aplicacao->Usuario,
                               Texto("IMPORTAÇÃO DE NF-E: PEDIDO DO XML NÃO ENCONTRADO"), mensagem,
                               dmGeral->DataHoraBD(false, true));
    } catch (const std::exception& e) {
        // The notice is no part of the invoice: a failure to write it is reported, never raised.
        const QString falha =
            Texto("O aviso de pedido não encontrado não foi gravado: ") + QString::fromUtf8(e.what());
        if (bPbTrasquel) {
            sPbMsgAdvertTrasquel =
                sPbMsgAdvertTrasquel.isEmpty() ? falha : sPbMsgAdvertTrasquel + QStringLiteral(" ") + falha;
        } else {
            ExibeMensagem(falha, mtWarning, {mbOK});
        }
    }
}
