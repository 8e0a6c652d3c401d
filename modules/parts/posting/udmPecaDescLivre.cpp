// The recomputation of an invoice of the billing tables before its consolidation: charges spread over
// the items, PIS/COFINS without ICMS, exempt and other ICMS, ICMS-ST to collect, the withheld taxes,
// the free discount and the exempted ICMS taken as discount, all in the caller's client datasets.

#include <QVariantList>
#include <cmath>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/taxes/uGeralFiscal.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/NumberText.h"

namespace {

// Reads by column name, so a column missing from either dataset shows only at run time, not when
// compiling.
double Num(TDataSet& ds, const char* campo) {
    return ds.FieldByName(QString::fromLatin1(campo)).AsFloat();
}
QString Txt(TDataSet& ds, const char* campo) {
    return ds.FieldByName(QString::fromLatin1(campo)).AsString();
}
// Writes to the current row. The callers open it with Edit first and close it with Post once the
// group of writes is done.
void Poe(TDataSet& ds, const char* campo, const QVariant& valor) {
    ds.FieldByName(QString::fromLatin1(campo)).SetValue(valor);
}
// Rounds to cents, the -2 being the decimal position. Charge shares, recomputed PIS/COFINS and the
// discount sums go through here.
double Centavos(double valor) {
    return ArredondaValor(-2, valor);
}
// Also rounds to cents but through RoundTo, and is used for ISS, INSS, reduced ICMS and ICMS-ST
// values. Keep each call on the function it has, since the two go through different library
// routines.
double PorParidade(double valor) {
    return RoundTo(valor, -2);
}

// The first row of a bound query, column by column; empty without a row.
QVariantList Linha(const QString& sql, Pecas::TValores valores) {
    // The values travel as bound parameters. Callers test the returned list with isEmpty before
    // they index it, because a key without a row yields no columns at all.
    const TParams params = Pecas::Parametros(valores);
    auto cursor = Pecas::Conexao().OpenCursor(sql, &params);
    QVariantList linha;
    if (cursor->Next()) {
        for (int i = 0; i < cursor->ColumnCount(); ++i) {
            linha.append(cursor->Value(i));
        }
    }
    return linha;
}

// Whether the item's value counts in the invoice total.
bool ContaNoTotal(TDataSet& itens) {
    // A blank indicator counts the same as 1, so an item that never had INDTOT filled in stays in
    // the total. Any other content leaves it out.
    const QString indicador = Txt(itens, "INDTOT").trimmed();
    return indicador.isEmpty() || indicador == QLatin1String("1");
}

// An item kept out of the invoice total takes no share and no base.
double ValorBase(TDataSet& itens) {
    return ContaNoTotal(itens) ? Num(itens, "VAL_TOTAL_NOTA_ITEM") : 0.0;
}

// One of the header's charges spread over the items by their share of the merchandise.
struct TRateio {
    // The same column name is used on the header, where it holds the whole charge, and on the
    // items, where it receives the share.
    const char* Campo;
    const char* Aviso;
    // Total comes from the header, Soma adds up the rounded shares, and Resto is the difference
    // between them once every item has been passed.
    double Total = 0;
    double Soma = 0;
    double Resto = 0;
};

// The answers LeParametros gathers from the branch, client and transaction type. The initial
// values stand when the matching row is not found, so without a client row nothing is withheld for
// ISS or INSS.
struct TParametros {
    QString CalculaRetencaoISS = QStringLiteral("S"), VerificaMunicipio = QStringLiteral("N"), Cidade, UF,
            ArredondaISS;
    double ISSMinimo = 0, PctINSS = 0, MinimoIRRF = 0;
    QString RetemISS = QStringLiteral("N"), RetemINSS = QStringLiteral("N"), ICMSComoDesconto = QStringLiteral("N");
    double PctISSCliente = 0;
    QString TipoTransacao;
    bool ExcluiICMS = false;
};

// Running sums over the items, starting at zero and filled mainly by PassaItens. AplicaMinimos may
// clear the IRRF and ISS ones before TotalNota and GravaCapa read them, so one object serves one
// run only.
struct TSomas {
    double BasePis = 0, Pis = 0, BaseCofins = 0, Cofins = 0;
    double Servicos = 0, Mercadorias = 0, BaseIRRF = 0, IRRF = 0, PctIRRF = 0;
    double ISS = 0, BaseISS = 0, BaseINSS = 0, INSS = 0;
    double BasePisRet = 0, BaseCofinsRet = 0, CSLL = 0, PisRet = 0, CofinsRet = 0, BasePCC = 0;
    double BaseICMS = 0, ICMS = 0, BaseOutros = 0, ValorOutros = 0, CreditoSN = 0, CreditoSNOutro = 0;
    double BaseST = 0;
    double DescontoMercadorias = 0, DescontoServicos = 0;
};

// Holds one recomputation: the settings, the sums and the charge shares pass between the steps as
// members, not as arguments. The steps depend on each other and are meant to be run through
// Executa.
class TValidacaoDescLivre {
public:
    TValidacaoDescLivre(TdmPeca& peca, TDataSet& nota, TDataSet& itens, bool& naoReterDepto)
        : peca_(peca), nota_(nota), itens_(itens), naoReterDepto_(naoReterDepto) {}

    // Runs the steps in a fixed order. Item values come first, then the minimums that may cancel a
    // tax, then the total that subtracts what is left, then the header. Discounts come after the
    // total because their shares are measured against it.
    bool Executa(bool GravarDados, bool ImprimeNota, int Tipo_Desconto, bool ConsNota, bool UsarVlrsST) {
        LeParametros();
        // A refusal leaves here before any Edit, so header and items keep the values they had.
        if (!Confere()) {
            return false;
        }
        // Needs its own pass ahead of PassaItens: each item's share divides by the sum of all the
        // marked items, which must be complete before the first one is written.
        if (UsarVlrsST) {
            SomaBaseST();
        }
        PassaItens(ImprimeNota, UsarVlrsST);
        AplicaMinimos(ImprimeNota);
        const double total = TotalNota();
        GravaCapa(total, ImprimeNota);
        // Must follow GravaCapa, because Finaliza adds to the TOT_NOTA_FISCAL that GravaCapa has
        // just written.
        if (GravarDados) {
            Finaliza();
        }
        CalculaRestos();
        PassaDescontos(total, Tipo_Desconto);
        FechaDescontos(total, ConsNota);
        // Applies only to transactions of type S whose client asks for it. It runs last because
        // its base takes in the charge shares and the final item discounts.
        if (p_.ICMSComoDesconto == QLatin1String("S") && p_.TipoTransacao == QLatin1String("S")) {
            ICMSComoDesconto(GravarDados);
        }
        return true;
    }

private:
    void LeParametros();
    void AbreItens();
    bool Confere();
    void SomaBaseST();
    void PassaItens(bool ImprimeNota, bool UsarVlrsST);
    void Servico(double base, double aliquotaISS, int operacao, bool ImprimeNota);
    void Mercadoria(double base, double percentualBase, int operacao, const QString& isentoOutro);
    void AplicaMinimos(bool ImprimeNota);
    double TotalNota();
    void GravaCapa(double total, bool ImprimeNota);
    void Finaliza();
    void CalculaRestos();
    void PassaDescontos(double total, int Tipo_Desconto);
    void FechaDescontos(double total, bool ConsNota);
    void ICMSComoDesconto(bool GravarDados);

    // The object, both datasets and the flag belong to the caller and are held by reference, so
    // they must outlive this object.
    TdmPeca& peca_;
    TDataSet& nota_;
    TDataSet& itens_;
    bool& naoReterDepto_;
    TParametros p_;
    TSomas s_;
    TRateio rateios_[4] = {
        {"VAL_FRETE", "Para informar valor de frete é necessário informar o total de mercadorias!"},
        {"VAL_SEGURO", "Para informar valor de seguro é necessário informar o total de mercadorias!"},
        {"VAL_EMBALAGEM", "Para informar valor de embalagem é necessário informar o total de mercadorias!"},
        {"VAL_ENCARGOS_FINANCEIROS", "Para informar valor de encargos é necessário informar o total de mercadorias!"},
    };
};

// Later answers override earlier ones, so the order of the blocks matters: branch, department,
// client, transaction type, and at the end the test that can still switch ISS withholding off.
void TValidacaoDescLivre::LeParametros() {
    const int empresa = Aplicacao->Empresa;
    const int revenda = Aplicacao->Revenda;
    const QVariantList revendaRow =
        Linha(QStringLiteral("select CALCULAR_RETENCAO_ISSQN, ISSQN_MINIMO_RETENCAO, PCT_INSS, CIDADE, UF, "
                             "VERIFICA_MUNICIPIO, ARREDONDA_ISSQN, VAL_MINIMO_RETER_IRRF from GER_REVENDA where "
                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
              {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    // Columns are taken by position in the select list. A column added in the middle shifts every
    // index after it.
    if (!revendaRow.isEmpty()) {
        p_.CalculaRetencaoISS = revendaRow[0].toString();
        p_.ISSMinimo = revendaRow[1].toDouble();
        p_.PctINSS = revendaRow[2].toDouble();
        p_.Cidade = revendaRow[3].toString();
        p_.UF = revendaRow[4].toString();
        p_.VerificaMunicipio = revendaRow[5].toString();
        p_.ArredondaISS = revendaRow[6].toString();
        p_.MinimoIRRF = revendaRow[7].toDouble();
    }
    const QString departamento = Txt(nota_, "DEPARTAMENTO").trimmed();
    // Without a department, or with one that has no row, the flag keeps the value the caller set.
    if (!departamento.isEmpty()) {
        const QVariantList depto = Linha(QStringLiteral("select NAO_RETER_ISSQN from GER_DEPARTAMENTO where EMPRESA = "
                                                        ":EMPRESA and REVENDA = :REVENDA and DEPARTAMENTO = :DEPTO"),
                                         {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"DEPTO", departamento}});
        if (!depto.isEmpty()) {
            naoReterDepto_ = depto[0].toString() == QLatin1String("S");
        }
    }
    const QVariantList cliente = Linha(
        QStringLiteral("select ISENTAR_ISS, RETER_INSS, ICMS_COMO_DESCONTO, PCT_ISSQN_RETIDO, VAL_MINIMO_RETER_IRRF_CLI, "
                       "case when ENDERECO_MALA = 1 then MUNICIPIO_ENTREGA else MUNICIPIO_COBRANCA end, case when "
                       "ENDERECO_MALA = 1 then UF_ENTREGA else UF_COBRANCA end from FAT_CLIENTE where CLIENTE = :CLIENTE"),
        {{"CLIENTE", Num(nota_, "CLIENTE")}});
    if (!cliente.isEmpty()) {
        // A client minimum above zero replaces the branch's. With 10 at the branch and 25 at the
        // client, IRRF below 25 is dropped; a client value of 0 leaves the 10 in force.
        if (cliente[4].toDouble() > 0) {
            p_.MinimoIRRF = cliente[4].toDouble();
        }
        p_.RetemISS = cliente[0].toString();
        p_.PctISSCliente = cliente[3].toDouble();
        // Either the client's record or the invoice itself is enough to have INSS withheld.
        p_.RetemINSS = cliente[1].toString() == QLatin1String("S") || Txt(nota_, "IMP_VLRBRUTO_INSSRET") == QLatin1String("S")
                           ? QStringLiteral("S")
                           : QStringLiteral("N");
        // With this check on, ISS is withheld only from clients of the branch's own city and
        // state. City names are compared after TrocaCaracteresEspeciaisPadrao on both sides, while
        // the state is compared as stored.
        if (p_.VerificaMunicipio == QLatin1String("S")) {
            const bool outraCidade = TrocaCaracteresEspeciaisPadrao(cliente[5].toString()) !=
                                     TrocaCaracteresEspeciaisPadrao(p_.Cidade);
            if (outraCidade || cliente[6].toString() != p_.UF) {
                p_.CalculaRetencaoISS = QStringLiteral("N");
            }
        }
        p_.ICMSComoDesconto = cliente[2].toString();
    }
    const QVariantList transacao = Linha(QStringLiteral("select SUBTIPO_TRANSACAO, TIPO, EXCLUIR_ICMS_BASE_PIS_COFINS "
                                                        "from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TRANSACAO"),
                                         {{"TRANSACAO", Txt(nota_, "TIPO_TRANSACAO")}});
    if (!transacao.isEmpty()) {
        // This must come after the client block, which would otherwise write the client's answer
        // over the N set here.
        if (transacao[0].toString() == QLatin1String("I")) {
            p_.RetemISS = QStringLiteral("N");
        }
        p_.TipoTransacao = transacao[1].toString();
        p_.ExcluiICMS = transacao[2].toString() == QLatin1String("S");
    }
    // Last word on ISS: the branch, the city check or the department can each cancel what the
    // client's record asks for.
    if (p_.CalculaRetencaoISS == QLatin1String("N") || naoReterDepto_) {
        p_.RetemISS = QStringLiteral("N");
    }
}

// Reopens the items for the header's current key and leaves them on the first row, so callers can
// loop without calling First. The counter is part of the key, as two invoices may differ only by
// it. A dataset that is not a TClientDataSet is reopened without setting parameters.
void TValidacaoDescLivre::AbreItens() {
    itens_.Close();
    if (auto* cliente = dynamic_cast<TClientDataSet*>(&itens_)) {
        cliente->Params.ParamByName(QStringLiteral("Empresa")).Value = Aplicacao->Empresa;
        cliente->Params.ParamByName(QStringLiteral("Revenda")).Value = Aplicacao->Revenda;
        cliente->Params.ParamByName(QStringLiteral("NumeroNota")).Value = nota_.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).Value();
        cliente->Params.ParamByName(QStringLiteral("SerieNota")).Value = Txt(nota_, "SERIE_NOTA_FISCAL");
        cliente->Params.ParamByName(QStringLiteral("TipoTransacao")).Value = Txt(nota_, "TIPO_TRANSACAO");
        cliente->Params.ParamByName(QStringLiteral("Contador")).Value = nota_.FieldByName(QStringLiteral("CONTADOR")).Value();
    }
    itens_.Open();
    itens_.First();
}

// The refusals, before any item changes: a charge without merchandise total, a merchandise total the
// items do not make up.
bool TValidacaoDescLivre::Confere() {
    AbreItens();
    const double mercadoria = Num(nota_, "TOT_MERCADORIA");
    // This also protects PassaItens, which divides by TOT_MERCADORIA for any charge above zero. An
    // invoice without items skips the test, as there is nothing to share.
    if (!itens_.Eof() && mercadoria == 0) {
        for (const TRateio& rateio : rateios_) {
            if (Num(nota_, rateio.Campo) > 0) {
                ExibeMensagem(QString::fromUtf8(rateio.Aviso), mtWarning, {mbOK});
                return false;
            }
        }
    }
    double mercadorias = 0;
    for (; !itens_.Eof(); itens_.Next()) {
        if (Txt(itens_, "TIPO") == QLatin1String("I")) {
            mercadorias += ValorBase(itens_);
        }
    }
    // Compared on whole ten-thousandths: a binary remainder of 0.009 is not a difference above it.
    if (std::round(std::fabs(mercadorias - mercadoria) * 10000) > 90) {
        ExibeMensagem(QStringLiteral("Atenção! Total de Mercadorias Informado: [%1].\r\nTotal de Mercadorias "
                                     "Calculado: [%2].\r\nConsolidação não será executada!")
                          .arg(FormatFloat(QStringLiteral("###,###,##0.00"), mercadoria),
                               FormatFloat(QStringLiteral("###,###,##0.00"), mercadorias)),
                      mtWarning, {mbOK});
        return false;
    }
    return true;
}

void TValidacaoDescLivre::SomaBaseST() {
    for (itens_.First(); !itens_.Eof(); itens_.Next()) {
        if (Txt(itens_, "TEM_ICMSRET_ARECOLHER") == QLatin1String("S")) {
            s_.BaseST += Num(itens_, "VAL_TOTAL_NOTA_ITEM");
        }
    }
}

// The main pass. Each row is opened for edit here and posted inside Servico or Mercadoria, so both
// must post on every path before the loop moves on. The sums at the end of the loop read the row
// after that post.
void TValidacaoDescLivre::PassaItens(bool ImprimeNota, bool UsarVlrsST) {
    for (TRateio& rateio : rateios_) {
        rateio.Total = Num(nota_, rateio.Campo);
    }
    const double mercadoria = Num(nota_, "TOT_MERCADORIA");
    const bool entrada = p_.TipoTransacao == QLatin1String("E");
    AbreItens();
    for (; !itens_.Eof(); itens_.Next()) {
        const double base = ValorBase(itens_);
        itens_.Edit();
        // On entries whose transaction type excludes ICMS, the bases are rebuilt from the item's
        // value less its Simples Nacional credit. An item of 1000.00 with a credit of 30.00 and a
        // PIS rate of 2 gives a base of 970.00 and 19.40 of PIS. Items without a base or rate are
        // left alone and add nothing.
        if (p_.ExcluiICMS && entrada) {
            const double novaBase = base - Num(itens_, "VAL_CREDITO_ICMS_SIMPLES_NAC");
            for (const auto& [campoBase, campoPct, campoValor, somaBase, somaValor] :
                 {std::tuple{"BASE_PIS", "PCT_PIS", "VAL_PIS", &s_.BasePis, &s_.Pis},
                  std::tuple{"BASE_COFINS", "PCT_COFINS", "VAL_COFINS", &s_.BaseCofins, &s_.Cofins}}) {
                if (Num(itens_, campoBase) > 0 && Num(itens_, campoPct) > 0) {
                    Poe(itens_, campoBase, novaBase);
                    Poe(itens_, campoValor, Centavos(Num(itens_, campoPct) / 100 * novaBase));
                    *somaBase += novaBase;
                    *somaValor += Num(itens_, campoValor);
                }
            }
        } else {
            s_.BasePis += Num(itens_, "BASE_PIS");
            s_.Pis += Num(itens_, "VAL_PIS");
            s_.BaseCofins += Num(itens_, "BASE_COFINS");
            s_.Cofins += Num(itens_, "VAL_COFINS");
        }
        // Cleared on every run, so a value from an earlier recomputation does not survive when
        // ICMSComoDesconto is not called this time.
        Poe(itens_, "VAL_ICMS_COMO_DESCONTO", 0.0);
        for (TRateio& rateio : rateios_) {
            // Each share is rounded by itself. A freight of 10.00 over three items of 100.00 gives
            // 3.33 each, 9.99 in all; CalculaRestos finds the missing cent. A charge of zero skips
            // the division, which matters because merchandise may then be zero as well.
            const double parte = rateio.Total > 0 ? Centavos(rateio.Total * (base * 100 / mercadoria / 100)) : 0.0;
            rateio.Soma += parte;
            Poe(itens_, rateio.Campo, parte);
        }
        // Starting values handed to BuscaAliquotaISS by reference: no rate, the whole value as
        // base, and operation 1.
        double aliquotaISS = 0, percentualBase = 100;
        int operacao = 1;
        QString isentoOutro;
        peca_.BuscaAliquotaISS(static_cast<int>(Num(itens_, "CODIGO_TRIBUTACAO")), aliquotaISS, percentualBase, operacao, isentoOutro);
        // The client's rate goes over the one from the tax code, and Servico may in turn put the
        // item's own rate over both.
        if (p_.PctISSCliente > 0) {
            aliquotaISS = p_.PctISSCliente;
        }
        if (Txt(itens_, "TEM_ICMSRET_ARECOLHER") == QLatin1String("S") && UsarVlrsST) {
            // Items of no value carry no share of the tax to collect.
            const double parte = s_.BaseST > 0 ? Num(itens_, "VAL_TOTAL_NOTA_ITEM") * 100 / s_.BaseST / 100 : 0.0;
            for (const char* campo : {"BASE_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER"}) {
                // A header value of zero leaves the item's own amount untouched. Otherwise an item
                // of 200.00 among marked items of 500.00 takes 0.4, so a header base of 1000.00
                // gives it 400.00.
                if (Num(nota_, campo) > 0) {
                    Poe(itens_, campo, PorParidade(parte * Num(nota_, campo)));
                }
            }
        }
        if (Txt(itens_, "TIPO") != QLatin1String("I")) {
            Servico(base, aliquotaISS, operacao, ImprimeNota);
        } else {
            Mercadoria(base, percentualBase, operacao, isentoOutro);
        }
        s_.BaseICMS += Num(itens_, "BASE_ICMS");
        s_.ICMS += Num(itens_, "VAL_ICMS");
        s_.BaseOutros += Num(itens_, "BASE_ICMS_AUX_OUTROS");
        s_.ValorOutros += Num(itens_, "VALOR_ICMS_AUX_OUTROS");
        s_.CreditoSN += Num(itens_, "VAL_CREDITO_ICMS_SIMPLES_NAC");
        s_.CreditoSNOutro += Num(itens_, "VAL_CRED_ICMS_SIMP_NAC_OUTRO");
    }
}

// Settles the withheld taxes of one service row, posts it, then adds the CSLL group to the sums.
// The row must already be in edit.
void TValidacaoDescLivre::Servico(double base, double aliquotaISS, int operacao, bool ImprimeNota) {
    s_.Servicos += base;
    if (Txt(itens_, "INCIDE_IRRF") == QLatin1String("S")) {
        s_.BaseIRRF += Num(itens_, "BASE_DESCONTO_IRRF");
        s_.IRRF += Num(itens_, "VAL_DESCONTO_IRRF");
        // The header holds a single IRRF rate, so the last item with a rate above zero decides it.
        if (Num(itens_, "PCT_IRRF") > 0) {
            s_.PctIRRF = Num(itens_, "PCT_IRRF");
        }
    }
    if (p_.RetemISS == QLatin1String("S")) {
        if (Num(itens_, "ALIQUOTA_ISSQN") > 0) {
            aliquotaISS = Num(itens_, "ALIQUOTA_ISSQN");
        }
        // A tax code without its row is taken on its whole value.
        const QVariant lido = Pecas::Valor(QStringLiteral("select BASE_ICM from GER_CODIGO_TRIBUTACAO where EMPRESA = "
                                                          ":EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
                                           {{"EMPRESA", Aplicacao->Empresa}, {"CODIGO", Num(itens_, "CODIGO_TRIBUTACAO")}});
        const double percentual = lido.isValid() && !lido.isNull() ? lido.toDouble() : 100.0;
        // Only operations 1 and 5 recompute the withheld ISS. Under other operations the amounts
        // already on the item stay, and are still summed below.
        if (operacao == 1 || operacao == 5) {
            // The item's discount leaves the base unless the invoice asks for the gross one. With
            // 500.00, a discount of 50.00 and a percentage of 80, the base is 360.00. The discount
            // read is the one on the item before PassaDescontos shares the header's.
            const double bruto = Txt(nota_, "BASE_ISSQN_BRUTA") == QLatin1String("S") ? base
                                                                                       : base - Num(itens_, "VAL_DESCONTO");
            const double baseISS = PorParidade(bruto * percentual / 100);
            Poe(itens_, "VAL_BASE_ISSQN_RETIDO", baseISS);
            Poe(itens_, "VAL_ISS_RETIDO", ArredondamentoISSQN(p_.ArredondaISS, baseISS, aliquotaISS));
        }
        s_.ISS += Num(itens_, "VAL_ISS_RETIDO");
        s_.BaseISS += Num(itens_, "VAL_BASE_ISSQN_RETIDO");
    } else if (!ImprimeNota && Num(itens_, "VAL_ISS_RETIDO") > 0) {
        s_.ISS += Num(itens_, "VAL_ISS_RETIDO");
        s_.BaseISS += Num(itens_, "VAL_BASE_ISSQN_RETIDO");
    } else {
        Poe(itens_, "VAL_BASE_ISSQN_RETIDO", 0.0);
        Poe(itens_, "VAL_ISS_RETIDO", 0.0);
    }
    Poe(itens_, "VAL_ISENTO", operacao == 2 ? base : 0.0);
    Poe(itens_, "VAL_OUTROS", operacao == 3 ? base : 0.0);
    if (p_.RetemINSS == QLatin1String("S")) {
        // A base already on the item is respected; otherwise the item's value becomes the base and
        // is stored. At 11 percent, a value of 1000.00 without a base gives 110.00.
        if (Num(itens_, "BASE_INSS") <= 0) {
            Poe(itens_, "VAL_INSS_RETIDO", PorParidade(p_.PctINSS / 100 * base));
            Poe(itens_, "BASE_INSS", base);
        } else {
            Poe(itens_, "VAL_INSS_RETIDO", PorParidade(Num(itens_, "BASE_INSS") * p_.PctINSS / 100));
        }
        s_.BaseINSS += Num(itens_, "BASE_INSS");
        s_.INSS += Num(itens_, "VAL_INSS_RETIDO");
    }
    if (Txt(nota_, "EH_SIMPLES_FATURAMENTO") == QLatin1String("S")) {
        for (const char* campo : {"VAL_ISENTO", "VAL_OUTROS", "VAL_DESCONTO_IRRF", "BASE_DESCONTO_IRRF", "PCT_IRRF",
                                  "ALIQUOTA_ISSQN", "VAL_ISS_RETIDO", "VAL_CSLL", "VAL_BASE_PCC",
                                  "VAL_PIS_SUBTRIBUTARIA", "VAL_COFINS_SUBTRIBUTARIA"}) {
            Poe(itens_, campo, 0.0);
        }
        Poe(itens_, "DESC_CATEGORIA_IRRF", QString());
    }
    itens_.Post();
    // Read after the clearing above, so an item of a simples faturamento invoice adds nothing to
    // the CSLL, PIS and COFINS withheld.
    if (Num(itens_, "VAL_CSLL") > 0 || Num(itens_, "VAL_BASE_PCC") > 0) {
        // Without its own base the item enters the PIS and COFINS bases with its total. The
        // BasePCC sum below takes only the stored base, so it may be lower than the other two.
        const double basePCC = Num(itens_, "VAL_BASE_PCC") > 0 ? Num(itens_, "VAL_BASE_PCC")
                                                                : Num(itens_, "VAL_TOTAL_NOTA_ITEM");
        s_.BasePisRet += basePCC;
        s_.BaseCofinsRet += basePCC;
        s_.CSLL += Num(itens_, "VAL_CSLL");
        s_.PisRet += Num(itens_, "VAL_PIS_SUBTRIBUTARIA");
        s_.CofinsRet += Num(itens_, "VAL_COFINS_SUBTRIBUTARIA");
        s_.BasePCC += Num(itens_, "VAL_BASE_PCC");
    }
}

// Splits the merchandise value into exempt and other, clears the withheld taxes that belong to
// services, and posts the row opened by PassaItens.
void TValidacaoDescLivre::Mercadoria(double base, double percentualBase, int operacao, const QString& isentoOutro) {
    if (ContaNoTotal(itens_)) {
        s_.Mercadorias += base;
    }
    if (operacao == 1 && percentualBase > 0 && percentualBase < 100) {
        const double reduzida = PorParidade(percentualBase / 100 * base);
        Poe(itens_, isentoOutro == QLatin1String("I") ? "VAL_ISENTO" : "VAL_OUTROS", base - reduzida);
    } else if (operacao == 2) {
        Poe(itens_, "VAL_ISENTO", base);
    } else if (operacao == 3) {
        Poe(itens_, "VAL_OUTROS", base);
    }
    for (const char* campo : {"VAL_CSLL", "VAL_BASE_PCC", "VAL_PIS_SUBTRIBUTARIA", "VAL_COFINS_SUBTRIBUTARIA"}) {
        Poe(itens_, campo, 0.0);
    }
    if (Txt(nota_, "EH_SIMPLES_FATURAMENTO") == QLatin1String("S")) {
        Poe(itens_, "VAL_ISENTO", 0.0);
        Poe(itens_, "VAL_OUTROS", 0.0);
    }
    itens_.Post();
}

// Compares the invoice's sums, not each item, with the minimums. When a tax falls short, both the
// sum and the items are cleared, so that header and items still agree.
void TValidacaoDescLivre::AplicaMinimos(bool ImprimeNota) {
    // A tax exactly at the minimum is kept: with a minimum of 10.00, 9.99 is dropped and 10.00
    // stays.
    if (s_.IRRF > 0 && s_.IRRF < p_.MinimoIRRF) {
        s_.IRRF = 0;
        s_.BaseIRRF = 0;
        for (itens_.First(); !itens_.Eof(); itens_.Next()) {
            itens_.Edit();
            for (const char* campo : {"VAL_DESCONTO_IRRF", "BASE_DESCONTO_IRRF", "PCT_IRRF"}) {
                Poe(itens_, campo, 0.0);
            }
            Poe(itens_, "DESC_CATEGORIA_IRRF", QString());
            itens_.Post();
        }
    }
    // The ISS minimum counts only when the invoice is being printed. A sum of zero also enters
    // here when the minimum is above zero, which just clears the items again.
    if (ImprimeNota && s_.ISS < p_.ISSMinimo) {
        s_.ISS = 0;
        s_.BaseISS = 0;
        for (itens_.First(); !itens_.Eof(); itens_.Next()) {
            itens_.Edit();
            Poe(itens_, "VAL_BASE_ISSQN_RETIDO", 0.0);
            Poe(itens_, "VAL_ISS_RETIDO", 0.0);
            itens_.Post();
        }
    }
}

// Merchandise, IPI, charges and discount come from the header, while services and withheld taxes
// come from the sums. Merchandise of 1000.00, freight of 50.00, services of 200.00, a discount of
// 20.00 and IRRF of 3.00 give 1227.00. It needs the sums as AplicaMinimos leaves them.
double TValidacaoDescLivre::TotalNota() {
    double total = Num(nota_, "TOT_MERCADORIA") + Num(nota_, "TOT_IPI") + Num(nota_, "VAL_FRETE") +
                   Num(nota_, "VAL_SEGURO") + Num(nota_, "VAL_EMBALAGEM") + s_.Servicos +
                   Num(nota_, "VAL_ENCARGOS_FINANCEIROS") - Num(nota_, "VALDESCONTO") - s_.IRRF;
    if (Txt(nota_, "SOMA_ICMS_RETIDO") == QLatin1String("S")) {
        total += Num(nota_, "VAL_ICMS_RETIDO") + Num(nota_, "VAL_FCP_ST");
    }
    // Negative sums are held at zero, so a withheld tax can lower the total but never raise it.
    total -= std::max(s_.ISS, 0.0) + std::max(s_.INSS, 0.0);
    // On entries the CSLL, PIS and COFINS withheld are still recorded on the header but do not
    // reduce the total.
    if (p_.TipoTransacao != QLatin1String("E") && (s_.CSLL > 0 || s_.BasePCC > 0)) {
        total -= s_.CSLL + s_.PisRet + s_.CofinsRet;
    }
    return total;
}

// Writes the total and the sums in a single edit of the header row. The total is passed in because
// the later steps need the same figure, even after the field itself changes.
void TValidacaoDescLivre::GravaCapa(double total, bool ImprimeNota) {
    nota_.Edit();
    Poe(nota_, "TOT_NOTA_FISCAL", total);
    Poe(nota_, "BASE_DESCONTO_IRRF", s_.BaseIRRF);
    // Without an IRRF base the rate on the header is left as it was, not set to zero. The INSS
    // fields below follow the same rule.
    if (s_.BaseIRRF > 0) {
        Poe(nota_, "PCT_IRRF", s_.PctIRRF);
    }
    Poe(nota_, "VAL_IMPOSTO_RENDA", s_.IRRF);
    Poe(nota_, "VAL_BASE_PCC", s_.BasePCC);
    Poe(nota_, "VAL_CSLL", s_.CSLL);
    Poe(nota_, "VAL_PIS_SUBST_TRIBUTARIA", s_.PisRet);
    Poe(nota_, "VAL_COFINS_SUBST_TRIBUTA", s_.CofinsRet);
    Poe(nota_, "VAL_BASE_ISSQN_RETIDO", s_.BaseISS);
    Poe(nota_, "VAL_ISS_RETIDO", s_.ISS);
    Poe(nota_, "TOT_SERVICOS", s_.Servicos);
    Poe(nota_, "VAL_ICMS_COMO_DESCONTO", 0.0);
    if (s_.BaseINSS > 0) {
        Poe(nota_, "BASE_INSS", s_.BaseINSS);
    }
    if (s_.INSS > 0) {
        Poe(nota_, "VAL_INSS_RETIDO", s_.INSS);
    }
    for (const auto& [campo, soma] : {std::pair{"VAL_BASE_PIS_SUBTRIBUTA", s_.BasePisRet},
                                      std::pair{"VAL_BASE_COFINS_SUBTRIBUTA", s_.BaseCofinsRet}}) {
        // A base already on the header is kept only when not printing and when the items also
        // produce one. In the other cases the sum from the items is written.
        if (ImprimeNota || Num(nota_, campo) == 0 || soma == 0) {
            Poe(nota_, campo, soma);
        }
    }
    for (const auto& [campo, soma] :
         {std::pair{"VAL_BASE_PIS", s_.BasePis}, std::pair{"VAL_PIS", s_.Pis}, std::pair{"VAL_BASE_COFINS", s_.BaseCofins},
          std::pair{"VAL_COFINS", s_.Cofins}, std::pair{"VAL_BASE_ICMS", s_.BaseICMS}, std::pair{"VAL_ICMS", s_.ICMS},
          std::pair{"BASE_ICMS_AUX_OUTROS", s_.BaseOutros}, std::pair{"VALOR_ICMS_AUX_OUTROS", s_.ValorOutros},
          std::pair{"VAL_CREDITO_ICMS_SIMPLES_NAC", s_.CreditoSN},
          std::pair{"VAL_CRED_ICMS_SIMP_NAC_OUTRO", s_.CreditoSNOutro}}) {
        Poe(nota_, campo, soma);
    }
    nota_.Post();
}

// The invoice is finished: its own row, counter included, so a twin of another counter stays as it is.
void TValidacaoDescLivre::Finaliza() {
    Pecas::Executa(QStringLiteral("UPDATE FAT_MOVIMENTO_CAPA SET STATUS = 'F' WHERE EMPRESA = :EMPRESA AND REVENDA = "
                                  ":REVENDA AND TIPO_TRANSACAO = :TRANSACAO AND NUMERO_NOTA_FISCAL = :NOTA AND "
                                  "SERIE_NOTA_FISCAL = :SERIE AND CONTADOR = :CONTADOR"),
                   {{"EMPRESA", Aplicacao->Empresa},
                    {"REVENDA", Aplicacao->Revenda},
                    {"TRANSACAO", Txt(nota_, "TIPO_TRANSACAO")},
                    {"NOTA", nota_.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).Value()},
                    {"SERIE", Txt(nota_, "SERIE_NOTA_FISCAL")},
                    {"CONTADOR", nota_.FieldByName(QStringLiteral("CONTADOR")).Value()}});
    // The status goes straight to the table by SQL, while this part changes the dataset. The
    // discount is added back to the total GravaCapa wrote, so 1227.00 with a discount of 20.00
    // becomes 1247.00.
    nota_.Edit();
    Poe(nota_, "TOT_NOTA_FISCAL", Num(nota_, "TOT_NOTA_FISCAL") + Num(nota_, "VALDESCONTO"));
    nota_.Post();
}

void TValidacaoDescLivre::CalculaRestos() {
    for (TRateio& rateio : rateios_) {
        // Differences up to half a cent are taken as binary noise. For a charge of 10.00 shared as
        // 9.99 the remainder is 0.01, which PassaDescontos places on an item.
        rateio.Resto = std::fabs(rateio.Soma - rateio.Total) > 0.005 ? rateio.Total - rateio.Soma : 0.0;
    }
}

// Second pass over the items: shares the header's discount, sums the discounts by kind and places
// what rounding left of the charges.
void TValidacaoDescLivre::PassaDescontos(double total, int Tipo_Desconto) {
    const double desconto = Num(nota_, "VALDESCONTO");
    AbreItens();
    for (; !itens_.Eof(); itens_.Next()) {
        itens_.Edit();
        Poe(itens_, "CALCULADO", QStringLiteral("S"));
        // With another discount type the discounts already on the items are kept and only summed.
        if (desconto > 0 && Tipo_Desconto == 0) {
            // Nothing to share from: the item keeps no discount instead of a division by zero.
            const double valor = Num(itens_, "VAL_TOTAL_NOTA_ITEM");
            // The total already has the discount taken off, so adding it back gives the value it
            // is shared over. With a total of 900.00 and a discount of 100.00, an item of 250.00
            // stands for 25 percent and takes 25.00, which is 10 percent of its own value.
            const double parte = total + desconto > 0 ? valor * 100 / (total + desconto) : 0.0;
            Poe(itens_, "VAL_DESCONTO", desconto * parte / 100);
            Poe(itens_, "PER_DESCONTO", valor != 0 ? Num(itens_, "VAL_DESCONTO") * 100 / valor : 0.0);
        }
        (Txt(itens_, "TIPO") == QLatin1String("I") ? s_.DescontoMercadorias : s_.DescontoServicos) +=
            Centavos(Num(itens_, "VAL_DESCONTO"));
        for (TRateio& rateio : rateios_) {
            // The remainder goes whole to the first item that already has a share of that charge,
            // and is then zeroed so that the following items do not receive it again.
            if (rateio.Resto > 0 && Num(itens_, rateio.Campo) > 0) {
                Poe(itens_, rateio.Campo, Num(itens_, rateio.Campo) + rateio.Resto);
                rateio.Resto = 0;
            }
        }
        itens_.Post();
    }
}

void TValidacaoDescLivre::FechaDescontos(double total, bool ConsNota) {
    const double desconto = Num(nota_, "VALDESCONTO");
    if (s_.DescontoMercadorias >= desconto && s_.DescontoServicos >= desconto) {
        nota_.Edit();
        Poe(nota_, "VALDESCONTO", s_.DescontoMercadorias);
        Poe(nota_, "VALDESCONTO_MO", s_.DescontoServicos);
        // With ConsNota the header keeps the total written earlier.
        if (!ConsNota) {
            Poe(nota_, "TOT_NOTA_FISCAL", total - s_.DescontoMercadorias - s_.DescontoServicos);
        }
        nota_.Post();
    } else {
        // The first item absorbs what the rounded sums miss. A discount of 10.00 summed as 9.99
        // raises that item's by 0.01, and sums that match change nothing.
        itens_.First();
        if (!itens_.Eof()) {
            itens_.Edit();
            Poe(itens_, "VAL_DESCONTO",
                Num(itens_, "VAL_DESCONTO") + desconto - s_.DescontoMercadorias - s_.DescontoServicos);
            itens_.Post();
        }
    }
}

// Takes each item's value with its charge shares and less its discount as the base of the exempted
// ICMS, then writes the result to the item and the sum to the header.
void TValidacaoDescLivre::ICMSComoDesconto(bool GravarDados) {
    double soma = 0;
    for (itens_.First(); !itens_.Eof(); itens_.Next()) {
        const double liquido = Num(itens_, "VAL_TOTAL_NOTA_ITEM") + Num(itens_, "VAL_FRETE") + Num(itens_, "VAL_SEGURO") +
                               Num(itens_, "VAL_EMBALAGEM") + Num(itens_, "VAL_ENCARGOS_FINANCEIROS") -
                               Num(itens_, "VAL_DESCONTO");
        itens_.Edit();
        Poe(itens_, "VAL_ICMS_COMO_DESCONTO",
            dmFuncoesGerais->CalculaICMSDesoneradoDescLivre(
                static_cast<int>(Num(nota_, "CLIENTE")), Txt(nota_, "TIPO_TRANSACAO"),
                static_cast<int>(Num(itens_, "CODIGO_TRIBUTACAO")), static_cast<int>(Num(itens_, "CODFISCAL_OPERACAO")),
                liquido, -1, -1, 0));
        soma += Num(itens_, "VAL_ICMS_COMO_DESCONTO");
        itens_.Post();
    }
    // GravaCapa has already set the header field to zero, so a sum that is not positive needs no
    // write.
    if (soma > 0) {
        nota_.Edit();
        Poe(nota_, "VAL_ICMS_COMO_DESCONTO", soma);
        // The total goes down only when the invoice asks for it and the data is not being
        // recorded. With GravarDados the amount is stored but the total stays.
        if (Txt(nota_, "ICMSDESONERADO_DESCONTADONOTA") == QLatin1String("S") && !GravarDados) {
            Poe(nota_, "TOT_NOTA_FISCAL", Num(nota_, "TOT_NOTA_FISCAL") - soma);
        }
        nota_.Post();
    }
}

}  // namespace

// Both sources must have a dataset attached, with the header on the invoice to recompute. Returns
// false when Confere refuses, after it has shown the user the reason, and true once all the steps
// have run.
bool TdmPeca::ValidaItensDescLivre(TDataSource* dtsNota, TDataSource* dtsItens, bool GravarDados, bool ImprimeNota,
                                   int Tipo_Desconto, bool ConsNota, bool UsarEstesVlrsICMSRetRecol) {
    // The department's answer belongs to this invoice only.
    bPvNaoReterISSQNDepto = false;
    // The flag goes in by reference, so the department's answer remains in the member after the
    // call. The reset above is needed because LeParametros assigns it only when it finds the
    // department's row.
    TValidacaoDescLivre validacao(*this, *dtsNota->DataSet(), *dtsItens->DataSet(), bPvNaoReterISSQNDepto);
    return validacao.Executa(GravarDados, ImprimeNota, Tipo_Desconto, ConsNota, UsarEstesVlrsICMSRetRecol);
}
