/*
 * Reads complete electronic invoice texts into a TNotaFiscalEletronica and compares the resulting
 * object tree, group by group, with values written out here. Successful readings go through Le,
 * which checks the result and hands over the filled invoice; tests that expect a failure call
 * XMLToNotaFiscal directly, because its true result means an error. Larger samples cover whole
 * invoices, small fixtures pin down one rule each, and a few tests build their text by editing a
 * fixture in memory. Two tests change the process-wide FormatSettings, so they hold a
 * TFormatSettingsGuard while they do it.
 */
#include <QElapsedTimer>

#include "NFeTestes.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "platform/text/FormatSettings.h"

namespace {

// Reads a sample or fixture text through the one reading entry; fails the test on a reading error.
std::unique_ptr<TNotaFiscalEletronica> Le(const QString& xml) {
    auto nota = std::make_unique<TNotaFiscalEletronica>();
    QString erro;
    // The result is true on failure, hence EXPECT_FALSE. The checks here are EXPECT and not ASSERT
    // because a fatal gtest assertion needs a function that returns void. A failed reading
    // therefore still returns a non-null invoice, perhaps partly filled, and the calling test goes
    // on.
    EXPECT_FALSE(XMLToNotaFiscal(xml, *nota, erro)) << erro.toStdString();
    EXPECT_TRUE(erro.isEmpty());
    return nota;
}

// CNPJ shared by several samples. It is the recipient in the normal-regime and Simples Nacional
// tests, the delivery place in the instalments test and the CNPJ of the import declaration in the
// last import test.
const QString kDealer = QStringLiteral("41552908000276");

}  // namespace

// ---- the normal-regime sample: every group field by field ----

TEST(LeNFe400, NormalRegimeHeaderGroups) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml")));
    EXPECT_EQ(nota->Versao, tv400);
    // The 44 digits of the key repeat fields checked below: 35 (cUF), 2503 (year and month),
    // 07318446000108 (issuer CNPJ), 55 (modNF), 001 (serie), 000048213 (nNF), 1 (tpEmis), 38172645
    // (cNF) and 2 (cDV). Change one of them in the sample and the key has to change with it.
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250307318446000108550010000482131381726452"));

    const TIde& ide = *nota->Identificacao;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 38172645);
    EXPECT_EQ(ide.natOp, QStringLiteral("Venda de mercadoria adquirida de terceiros"));
    EXPECT_EQ(ide.modNF, QStringLiteral("55"));
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.nNF, 48213);
    EXPECT_DATA(EncodeDateTime(2025, 3, 5, 10, 15, 0, 0), ide.dhEmi);  // zone suffix: clock as written
    // EXPECT_DATA takes the expected date first and the value read second, the reverse of the
    // EXPECT_EQ calls around it.
    EXPECT_DATA(EncodeDateTime(2025, 3, 5, 16, 40, 0, 0), ide.dhSaiEnt);
    EXPECT_EQ(ide.tpNF, tnSaida);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.tpImp, tiRetrato);
    EXPECT_EQ(ide.tpEmis, feNormal);
    EXPECT_EQ(ide.cDV, 2);
    EXPECT_EQ(ide.tpAmb, taProducao);
    EXPECT_EQ(ide.finNFe, fnNormal);
    EXPECT_EQ(ide.procEmi, peAplicativoContribuinte);
    EXPECT_EQ(ide.verProc, QStringLiteral("ERPMeridiano 8.4.2"));
    // Zero stands for no date, the same value the test of the bare NFe expects for a missing
    // authorisation time.
    EXPECT_EQ(ide.dhCont, 0);
    EXPECT_EQ(ide.indIntermed, 0);  // indPres 9 without indIntermed
    EXPECT_TRUE(ide.NFref.empty());

    const TEmitente& emitente = *nota->Emitente;
    EXPECT_EQ(emitente.CNPJ, QStringLiteral("07318446000108"));
    // The issuer is identified by its CNPJ, yet CPF is expected as eleven zeros and not as an
    // empty text. Code that asks whether the issuer has a CPF can't rely on isEmpty alone.
    EXPECT_EQ(emitente.CPF, QStringLiteral("00000000000"));
    EXPECT_EQ(emitente.xNome, QStringLiteral("Meridiano Distribuidora de Autopecas S.A."));
    EXPECT_EQ(emitente.xFant, QStringLiteral("Meridiano Autopecas"));
    EXPECT_EQ(emitente.enderEmit->xLgr, QStringLiteral("Rua Doutor Olavo Egidio"));
    EXPECT_EQ(emitente.enderEmit->nro, QStringLiteral("1480"));
    EXPECT_EQ(emitente.enderEmit->xCpl, QStringLiteral("Galpao 3"));
    EXPECT_EQ(emitente.enderEmit->xBairro, QStringLiteral("Santana"));
    EXPECT_EQ(emitente.enderEmit->cMun, 3550308);
    EXPECT_EQ(emitente.enderEmit->xMun, QStringLiteral("Sao Paulo"));
    EXPECT_EQ(emitente.enderEmit->UF, QStringLiteral("SP"));
    // CEP is a number in this address group, so 2037001 stands for the eight-digit 02037001.
    // Whoever prints it has to pad it back to eight digits.
    EXPECT_EQ(emitente.enderEmit->CEP, 2037001);
    EXPECT_EQ(emitente.enderEmit->cPais, 1058);
    EXPECT_EQ(emitente.enderEmit->xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(emitente.enderEmit->fone, QStringLiteral("1133827700"));
    EXPECT_EQ(emitente.IE, QStringLiteral("116284390117"));
    // A null QString compares equal to an empty one in Qt, so this accepts either form.
    EXPECT_EQ(emitente.IEST, QString());
    EXPECT_EQ(emitente.IM, QStringLiteral("40318822"));
    EXPECT_EQ(emitente.CNAE, QStringLiteral("4530701"));
    EXPECT_EQ(emitente.CRT, QStringLiteral("3"));

    const TDestinatario& dest = *nota->Destinatario;
    EXPECT_EQ(dest.TipoPessoa, tpPessoaJuridica);
    EXPECT_EQ(dest.CNPJCPF(), kDealer);
    EXPECT_EQ(dest.xNome, QStringLiteral("Serra Azul Veiculos e Pecas Ltda"));
    EXPECT_EQ(dest.enderDest->xLgr, QStringLiteral("Avenida das Amoreiras"));
    EXPECT_EQ(dest.enderDest->nro, QStringLiteral("2150"));
    EXPECT_EQ(dest.enderDest->xBairro, QStringLiteral("Parque Italia"));
    EXPECT_EQ(dest.enderDest->cMun, 3509502);
    EXPECT_EQ(dest.enderDest->xMun, QStringLiteral("Campinas"));
    EXPECT_EQ(dest.enderDest->UF, QStringLiteral("SP"));
    EXPECT_EQ(dest.enderDest->CEP, 13036225);
    EXPECT_EQ(dest.enderDest->fone, QStringLiteral("1932415500"));
    EXPECT_EQ(dest.IE, QStringLiteral("244518730119"));
    EXPECT_EQ(dest.Email, QStringLiteral("fiscal.campinas@serraazulveiculos.com.br"));

    const TTotalICMS& tot = *nota->TotalICMS;
    // These totals agree with the ten items of the next test. The products add up to 11089.20, and
    // vNF is products plus ST plus IPI: 11089.20 + 1130.05 + 475.72 = 12694.97. ICMS, PIS and
    // COFINS are not added on top.
    EXPECT_DOUBLE_EQ(tot.vBC, 11089.20);
    EXPECT_DOUBLE_EQ(tot.vICMS, 1996.07);
    EXPECT_DOUBLE_EQ(tot.vBCST, 14219.19);
    EXPECT_DOUBLE_EQ(tot.vST, 1130.05);
    EXPECT_DOUBLE_EQ(tot.vProd, 11089.20);
    EXPECT_DOUBLE_EQ(tot.vIPI, 475.72);
    EXPECT_DOUBLE_EQ(tot.vPIS, 182.98);
    EXPECT_DOUBLE_EQ(tot.vCOFINS, 842.79);
    EXPECT_DOUBLE_EQ(tot.vNF, 12694.97);
    // One check covers six totals expected at zero, so a failure shows their sum and not which of
    // them differs.
    EXPECT_DOUBLE_EQ(tot.vFrete + tot.vSeg + tot.vDesc + tot.vII + tot.vOutro + tot.vICMSDeson, 0);

    const TFrete& frete = *nota->Frete;
    EXPECT_EQ(frete.modFrete, pcEmitente);
    EXPECT_EQ(frete.CNPFCPF(), QStringLiteral("19336477000170"));
    EXPECT_EQ(frete.xNome, QStringLiteral("Transportadora Rota Bandeirante Ltda"));
    EXPECT_EQ(frete.IE, QStringLiteral("148223570110"));
    EXPECT_EQ(frete.xEnder, QStringLiteral("Rodovia Anhanguera km 21"));
    EXPECT_EQ(frete.xMun, QStringLiteral("Sao Paulo"));
    EXPECT_EQ(frete.UF, QStringLiteral("SP"));
    EXPECT_EQ(frete.placa, QStringLiteral("FQX3B71"));
    EXPECT_EQ(frete.UFPlaca, QStringLiteral("SP"));
    EXPECT_EQ(frete.qVol, 6);
    EXPECT_EQ(frete.esp, QStringLiteral("CAIXA"));
    EXPECT_EQ(frete.marca, QStringLiteral("MERIDIANO"));
    EXPECT_EQ(frete.nVol, QStringLiteral("1/6"));
    EXPECT_DOUBLE_EQ(frete.pesoL, 86.4);
    EXPECT_DOUBLE_EQ(frete.pesoB, 92.15);

    // The size check is fatal because the lines below index the list, and reading past the end of
    // a vector is undefined. The single instalment carries the whole invoice value.
    ASSERT_EQ(nota->Titulos.size(), 1u);
    EXPECT_EQ(nota->Titulos[0]->nDup, QStringLiteral("001"));
    EXPECT_DATA(EncodeDate(2025, 4, 4), nota->Titulos[0]->dVenc);
    EXPECT_DOUBLE_EQ(nota->Titulos[0]->vDup, 12694.97);

    EXPECT_EQ(nota->infAdFisco, QStringLiteral("ICMS ST recolhido conforme Protocolo ICMS 41/08"));
    EXPECT_EQ(nota->infCpl,
              QStringLiteral("Pedido PC-2025-0318. Vendedor: Marcia Tavares. Documento emitido por ME "
                             "ou EPP nao optante."));
    EXPECT_TRUE(nota->ObsCont.empty());
    EXPECT_FALSE(nota->ImpTotDesc);  // no obsCont at all

    const TProtocolo& prot = nota->Protocolo();
    EXPECT_EQ(prot.nProt, QStringLiteral("135250000482131"));
    EXPECT_DATA(EncodeDateTime(2025, 3, 5, 10, 16, 42, 0), prot.DtHrAutorizacao);
}

// Reads the same sample as the header test, this time comparing each item with a row of a table.
// The rows mix items under CST 00, which carry no tax substitution, with items under CST 10, which
// do.
TEST(LeNFe400, NormalRegimeTenItemsWithIcms00And10IpiPisCofins) {
    // The rows below fill this struct by position, so a field moved or added here means changing
    // each row too. Zero in pMVAST, vBCST and vICMSST marks a row without tax substitution, and
    // the loop derives two further expectations from that.
    struct Item {
        const char *cProd, *xProd, *NCM, *CEST, *CFOP;
        double qCom, vUnCom, vProd;
        const char* CST;
        double vBC, vICMS, pMVAST, vBCST, vICMSST, pIPI, vIPI, vPIS, vCOFINS;
        const char* infAdProd;
    };
    // The second row shows how the figures hang together. 12 x 96.32 = 1155.84; ICMS at 18% is
    // 208.05 and IPI at 5% is 57.79. The substitution base is (1155.84 + 57.79) x 1.7178 =
    // 2084.77; 18% of it is 375.26, and less the 208.05 already charged leaves 167.21. PIS at
    // 1.65% gives 19.07 and COFINS at 7.6% gives 87.84.
    const Item esperados[] = {
        {"MER-10452", "Filtro de oleo do motor 1.6 16V", "84212300", "0104900", "5102", 24.0000,
         18.7400000000, 449.76, "00", 449.76, 80.96, 0, 0, 0, 3.2500, 14.62, 7.42, 34.18,
         "Ref. fabricante 10452-0452 aplicacao linha leve. Garantia 90 dias. Lote L25001"},
        {"MER-22817", "Pastilha de freio dianteira jogo", "68138110", "0101500", "5403", 12.0000,
         96.3200000000, 1155.84, "10", 1155.84, 208.05, 71.7800, 2084.77, 167.21, 5.0000, 57.79, 19.07, 87.84,
         "Ref. fabricante 22817-2817 aplicacao linha leve. Garantia 90 dias. Lote L25002"},
        {"MER-30119", "Disco de freio ventilado 256mm", "87083090", "0101400", "5403", 8.0000, 142.5000000000,
         1140.00, "10", 1140.00, 205.20, 71.7800, 2021.94, 158.75, 3.2500, 37.05, 18.81, 86.64,
         "Ref. fabricante 30119-0119 aplicacao linha leve. Garantia 90 dias. Lote L25003"},
        {"MER-41876", "Amortecedor dianteiro pressurizado", "87088000", "0104500", "5403", 4.0000,
         312.9000000000, 1251.60, "10", 1251.60, 225.29, 71.7800, 2257.50, 181.06, 5.0000, 62.58, 20.65,
         95.12, "Ref. fabricante 41876-1876 aplicacao linha leve. Garantia 90 dias. Lote L25004"},
        {"MER-50233", "Correia dentada do comando 137 dentes", "40103900", "0100900", "5102", 10.0000,
         58.4700000000, 584.70, "00", 584.70, 105.25, 0, 0, 0, 3.2500, 19.00, 9.65, 44.44,
         "Ref. fabricante 50233-0233 aplicacao linha leve. Garantia 90 dias. Lote L25005"},
        {"MER-61045", "Vela de ignicao iridio", "85111000", "0800200", "5102", 40.0000, 37.8900000000,
         1515.60, "00", 1515.60, 272.81, 0, 0, 0, 5.0000, 75.78, 25.01, 115.19,
         "Ref. fabricante 61045-1045 aplicacao linha leve. Garantia 90 dias. Lote L25006"},
        {"MER-72390", "Bomba d agua com junta", "84133020", "0101100", "5403", 6.0000, 164.2000000000, 985.20,
         "10", 985.20, 177.34, 71.7800, 1747.38, 137.19, 3.2500, 32.02, 16.26, 74.88,
         "Ref. fabricante 72390-2390 aplicacao linha leve. Garantia 90 dias. Lote L25007"},
        {"MER-83514", "Palheta do limpador 22 polegadas", "85129000", "0105800", "5102", 20.0000,
         29.9000000000, 598.00, "00", 598.00, 107.64, 0, 0, 0, 5.0000, 29.90, 9.87, 45.45,
         "Ref. fabricante 83514-3514 aplicacao linha leve. Garantia 90 dias. Lote L25008"},
        {"MER-94602", "Sensor de oxigenio sonda lambda", "90261029", "0108600", "5403", 5.0000,
         268.0000000000, 1340.00, "10", 1340.00, 241.20, 71.7800, 2376.66, 186.60, 3.2500, 43.55, 22.11,
         101.84, "Ref. fabricante 94602-4602 aplicacao linha leve. Garantia 90 dias. Lote L25009"},
        {"MER-10588", "Kit embreagem com rolamento", "87089300", "0103000", "5403", 3.0000, 689.5000000000,
         2068.50, "10", 2068.50, 372.33, 71.7800, 3730.94, 299.24, 5.0000, 103.43, 34.13, 157.21,
         "Ref. fabricante 10588-0588 aplicacao linha leve. Garantia 90 dias. Lote L25010"},
    };
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-meridiano-regime-normal-10-itens.xml")));
    // Fatal, because the loop uses one index for both the table and the invoice and would run past
    // the end of a shorter item list.
    ASSERT_EQ(nota->Produtos.size(), std::size(esperados));
    for (size_t i = 0; i < std::size(esperados); ++i) {
        // Adds the item number, counted from 1, to each failure message inside the loop; without
        // it a mismatch wouldn't say which of the ten items it belongs to.
        SCOPED_TRACE(i + 1);
        const Item& e = esperados[i];
        const TProduto& p = *nota->Produtos[i];
        EXPECT_EQ(p.nItem, static_cast<int>(i + 1));
        EXPECT_EQ(p.cProd, QString::fromUtf8(e.cProd));
        // The table holds no barcode, so the length is checked here and, further down, that the
        // taxable unit carries the same code.
        EXPECT_EQ(p.cEAN.length(), 13);
        EXPECT_EQ(p.xProd, QString::fromUtf8(e.xProd));
        EXPECT_EQ(p.NCM, QString::fromUtf8(e.NCM));
        EXPECT_EQ(p.CEST, QString::fromUtf8(e.CEST));
        EXPECT_EQ(p.CFOP, QString::fromUtf8(e.CFOP));
        EXPECT_EQ(p.uCom, QStringLiteral("PC"));
        EXPECT_EQ(p.uTrib, QStringLiteral("PC"));
        EXPECT_EQ(p.cEANTrib, p.cEAN);
        EXPECT_DOUBLE_EQ(p.qCom, e.qCom);
        EXPECT_DOUBLE_EQ(p.qTrib, e.qCom);
        EXPECT_DOUBLE_EQ(p.vUnCom, e.vUnCom);
        EXPECT_DOUBLE_EQ(p.vUnTrib, e.vUnCom);
        EXPECT_DOUBLE_EQ(p.vProd, e.vProd);
        EXPECT_EQ(p.indTot, 1);
        EXPECT_EQ(p.xPed, QStringLiteral("PC-2025-0318"));
        EXPECT_EQ(p.nItemPed, QString::number(i + 1));
        EXPECT_EQ(p.infAdProd, QString::fromUtf8(e.infAdProd));
        // The vehicle and import groups are reachable on an ordinary part as well. Their presence
        // as objects says nothing about the item; the values inside do, here toOutros and an empty
        // nDI.
        EXPECT_EQ(p.veicProd->tpOp, toOutros);
        EXPECT_TRUE(p.DI->nDI.isEmpty());

        const TIcms& icms = *p.Imposto->ICMS;
        EXPECT_EQ(icms.CST, QString::fromLatin1(e.CST));
        EXPECT_EQ(icms.orig, QStringLiteral("0"));
        EXPECT_EQ(icms.modBC, miValorOperacao);
        EXPECT_DOUBLE_EQ(icms.vBC, e.vBC);
        EXPECT_DOUBLE_EQ(icms.pICMS, 18);
        EXPECT_DOUBLE_EQ(icms.vICMS, e.vICMS);
        EXPECT_DOUBLE_EQ(icms.pMVAST, e.pMVAST);
        EXPECT_DOUBLE_EQ(icms.vBCST, e.vBCST);
        EXPECT_DOUBLE_EQ(icms.vICMSST, e.vICMSST);
        // The substitution rate and method follow from the row's vBCST. With 2084.77 the item must
        // show 18 and msMargemValorAgregado; with 0 it must show 0 and msPrecoTabelado. That last
        // value is therefore also what an item without substitution reads as, so it has to be
        // judged together with vBCST.
        EXPECT_DOUBLE_EQ(icms.pICMSST, e.vBCST > 0 ? 18 : 0);
        EXPECT_EQ(icms.modBCST, e.vBCST > 0 ? msMargemValorAgregado : msPrecoTabelado);

        const TIPI& ipi = *p.Imposto->IPI;
        EXPECT_EQ(ipi.CST, QStringLiteral("50"));
        EXPECT_DOUBLE_EQ(ipi.vBC, e.vProd);
        EXPECT_DOUBLE_EQ(ipi.pIPI, e.pIPI);
        EXPECT_DOUBLE_EQ(ipi.vIPI, e.vIPI);

        EXPECT_EQ(p.Imposto->Pis->CST, QStringLiteral("01"));
        EXPECT_DOUBLE_EQ(p.Imposto->Pis->vBC, e.vProd);
        EXPECT_DOUBLE_EQ(p.Imposto->Pis->pPIS, 1.65);
        EXPECT_DOUBLE_EQ(p.Imposto->Pis->vPIS, e.vPIS);
        EXPECT_EQ(p.Imposto->Cofins->CST, QStringLiteral("01"));
        EXPECT_DOUBLE_EQ(p.Imposto->Cofins->vBC, e.vProd);
        EXPECT_DOUBLE_EQ(p.Imposto->Cofins->pCOFINS, 7.6);
        EXPECT_DOUBLE_EQ(p.Imposto->Cofins->vCOFINS, e.vCOFINS);
        // II can be read through on a domestic item too, and its value is then zero.
        EXPECT_DOUBLE_EQ(p.Imposto->II->vII, 0);
    }
}

// ---- the other samples: the groups each one shows ----

TEST(LeNFe400, SimplesNacionalSupplier) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-vale-simples-nacional.xml")));
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250428870514000117550020000077191055103722"));
    EXPECT_EQ(nota->Emitente->CRT, QStringLiteral("1"));
    EXPECT_EQ(nota->Identificacao->serie, 2);
    // cNF is a number, so the eight digits 05510372 inside the key above appear here without their
    // leading zero.
    EXPECT_EQ(nota->Identificacao->cNF, 5510372);
    EXPECT_EQ(nota->Destinatario->CNPJCPF(), kDealer);
    ASSERT_EQ(nota->Produtos.size(), 3u);

    // Under Simples Nacional the three-digit code of the group is stored in the same CST field
    // that holds two digits under the normal regime. Code that branches on CST has to expect both
    // lengths.
    const TIcms& sn101 = *nota->Produtos[0]->Imposto->ICMS;
    EXPECT_EQ(sn101.CST, QStringLiteral("101"));
    EXPECT_EQ(sn101.orig, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(sn101.pCredSN, 2.56);
    // The credit is 2.56% of the item's 823.50, which is 21.08 after rounding. It stays in its own
    // field, and vICMS remains zero.
    EXPECT_DOUBLE_EQ(sn101.vCredICMSSN, 21.08);
    EXPECT_DOUBLE_EQ(sn101.vICMS, 0);
    EXPECT_EQ(nota->Produtos[1]->Imposto->ICMS->CST, QStringLiteral("102"));
    const TIcms& sn500 = *nota->Produtos[2]->Imposto->ICMS;
    EXPECT_EQ(sn500.CST, QStringLiteral("500"));
    EXPECT_DOUBLE_EQ(sn500.vBCSTRet, 1020.60);
    EXPECT_DOUBLE_EQ(sn500.vICMSSTRet, 86.29);
    EXPECT_DOUBLE_EQ(sn500.pST, 0);  // not read for this group
    for (const auto& item : nota->Produtos) {
        EXPECT_EQ(item->Imposto->Pis->CST, QStringLiteral("99"));
        EXPECT_EQ(item->Imposto->Cofins->CST, QStringLiteral("99"));
        // The IPI object can be read even when the item has no IPI code; the empty CST is what
        // shows it.
        EXPECT_TRUE(item->Imposto->IPI->CST.Value().isEmpty());
    }
    EXPECT_EQ(nota->Produtos[0]->uCom, QStringLiteral("JG"));
    EXPECT_DOUBLE_EQ(nota->Produtos[0]->vProd, 823.50);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 2251.50);
    EXPECT_EQ(nota->Frete->modFrete, pcSemFrete);
    EXPECT_TRUE(nota->Frete->CNPFCPF().isEmpty());
    EXPECT_TRUE(nota->Titulos.empty());
    // Only the start of the text is compared, so the rest of the note in the sample can change
    // without touching this test.
    EXPECT_TRUE(nota->infCpl.Value().startsWith(QStringLiteral("Documento emitido por ME ou EPP optante")));
}

// DI is a single object per item, and the addition's fields sit directly in it beside those of the
// declaration. The model therefore has room for one declaration with one addition on each item.
TEST(LeNFe400, ImportDeclarationKeepsFirstDiAndAddition) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-atlantico-importacao-di.xml")));
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250534619028000123550010000033061904122376"));
    ASSERT_EQ(nota->Produtos.size(), 2u);
    const TProduto& ecu = *nota->Produtos[0];
    const TDI& di = *ecu.DI;
    EXPECT_EQ(di.nDI, QStringLiteral("2508812345"));
    EXPECT_DATA(EncodeDate(2025, 5, 12), di.dDI);
    EXPECT_EQ(di.xLocDesemb, QStringLiteral("Porto de Santos"));
    EXPECT_EQ(di.UFDesemb, QStringLiteral("SP"));
    EXPECT_DATA(EncodeDate(2025, 5, 15), di.dDesemb);
    EXPECT_EQ(di.cExportador, QStringLiteral("SHX-00871"));
    EXPECT_EQ(di.nAdicao, 1);
    EXPECT_EQ(di.nSeqAdic, 1);
    EXPECT_EQ(di.cFabricante, QStringLiteral("SHX-00871"));
    EXPECT_DOUBLE_EQ(di.vDescDI, 35.20);
    EXPECT_EQ(di.tpViaTransp, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(di.vAFRMM, 246.75);
    EXPECT_EQ(ecu.nFCI, QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE"));
    // The import duty is 18% of the 9870.00 base checked two lines below, which gives 1776.60.
    EXPECT_DOUBLE_EQ(ecu.Imposto->II->vII, 1776.60);
    EXPECT_DOUBLE_EQ(ecu.Imposto->II->vDespAdu, 412.35);
    EXPECT_DOUBLE_EQ(ecu.Imposto->II->vBC, 9870.00);
    EXPECT_EQ(ecu.Imposto->ICMS->orig, QStringLiteral("1"));
    EXPECT_EQ(ecu.Imposto->ICMS->CST, QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(ecu.Imposto->IPI->vIPI, 1240.00);
    // The second item expects addition 3 and sequence 2, numbers that match neither its place in
    // the list nor the first item's. This shows that both are read from the text and not counted.
    EXPECT_EQ(nota->Produtos[1]->DI->nAdicao, 3);
    EXPECT_EQ(nota->Produtos[1]->DI->nSeqAdic, 2);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vII, 2274.30);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 19720.30);
    EXPECT_EQ(nota->Frete->modFrete, pcDestinatario);
}

// Covers the vehicle group of an item field by field, then the taxes that go with it.
TEST(LeNFe400, VehicleItem) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-planalto-veiculo-novo.xml")));
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("41250661703495000100550030002014571128400954"));
    EXPECT_EQ(nota->Identificacao->cUF, 41);
    EXPECT_EQ(nota->Emitente->IEST, QStringLiteral("244932880110"));
    ASSERT_EQ(nota->Produtos.size(), 1u);
    const TProduto& carro = *nota->Produtos[0];
    const TVeiculos& v = *carro.veicProd;
    // Compare the parts in the ten-item test, where the same field reads toOutros.
    EXPECT_EQ(v.tpOp, toVendaConcessionaria);
    EXPECT_EQ(v.chassi, QStringLiteral("9PL3ST15XSB104872"));
    // Codes such as 011 here and 03 for cCorDENATRAN are kept as text, which preserves their
    // leading zeros. Years, tpVeic, espVeic, condVeic, lota and tpRest are numbers.
    EXPECT_EQ(v.cCor, QStringLiteral("011"));
    EXPECT_EQ(v.xCor, QStringLiteral("BRANCO GEADA"));
    EXPECT_EQ(v.pot, QStringLiteral("97"));
    EXPECT_EQ(v.CM3, QStringLiteral("1499"));
    EXPECT_EQ(v.pesoL, QStringLiteral("1120"));
    EXPECT_EQ(v.pesoB, QStringLiteral("1155"));
    EXPECT_EQ(v.nSerie, QStringLiteral("SB104872"));
    EXPECT_EQ(v.tpComb, QStringLiteral("16"));
    EXPECT_EQ(v.nMotor, QStringLiteral("P15F3A047712"));
    EXPECT_EQ(v.CMKG, QStringLiteral("1600"));
    EXPECT_EQ(v.dist, QStringLiteral("2480"));
    EXPECT_EQ(v.anoMod, 2026);
    EXPECT_EQ(v.anoFab, 2025);
    EXPECT_EQ(v.tpPint, QStringLiteral("S"));
    EXPECT_EQ(v.tpVeic, 6);
    EXPECT_EQ(v.espVeic, 1);
    EXPECT_EQ(v.VIN, QStringLiteral("N"));
    EXPECT_EQ(v.condVeic, 1);
    EXPECT_EQ(v.cMod, QStringLiteral("124507"));
    EXPECT_EQ(v.cCorDENATRAN, QStringLiteral("03"));
    EXPECT_EQ(v.lota, 5);
    EXPECT_EQ(v.tpRest, 0);
    const TIcms& icms = *carro.Imposto->ICMS;
    EXPECT_EQ(icms.CST, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(icms.vBC, 98450.00);
    EXPECT_DOUBLE_EQ(icms.vICMS, 11814.00);
    // The base is the product plus its IPI: 98450.00 + 6202.35 = 104652.35. At 12% that gives
    // 12558.28, and less the 11814.00 of own ICMS leaves the 744.28 below. Product, IPI and
    // substitution together make the invoice total of 105396.63.
    EXPECT_DOUBLE_EQ(icms.vBCST, 104652.35);
    EXPECT_DOUBLE_EQ(icms.vICMSST, 744.28);
    EXPECT_DOUBLE_EQ(carro.Imposto->IPI->pIPI, 6.3);
    EXPECT_DOUBLE_EQ(carro.Imposto->IPI->vIPI, 6202.35);
    EXPECT_EQ(nota->Frete->RNTC, QStringLiteral("047715520"));
    EXPECT_EQ(nota->Frete->UFPlaca, QStringLiteral("PR"));
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 105396.63);
}

// Covers what repeats or is optional around the items: several instalments, several volumes, a
// delivery place apart from the recipient's address, the purchase references and free notes.
TEST(LeNFe400, InstalmentsVolumesDeliveryAndPurchase) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-horizonte-duplicatas-volumes.xml")));
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250745216309000151550010001158901662034185"));
    ASSERT_EQ(nota->Titulos.size(), 4u);
    // The due dates lie 30 days apart. The four equal instalments add up to the invoice total
    // checked at the end: 4 x 3158.19 = 12632.76.
    const TDateTime vencimentos[] = {EncodeDate(2025, 8, 7), EncodeDate(2025, 9, 6), EncodeDate(2025, 10, 6),
                                     EncodeDate(2025, 11, 5)};
    for (int i = 0; i < 4; ++i) {
        // The prefix with two zeros gives 001 to 004; it suits one-digit numbers, so a tenth
        // instalment would need another way to build the expected text.
        EXPECT_EQ(nota->Titulos[i]->nDup, QStringLiteral("00%1").arg(i + 1));
        EXPECT_DATA(vencimentos[i], nota->Titulos[i]->dVenc);
        EXPECT_DOUBLE_EQ(nota->Titulos[i]->vDup, 3158.19);
    }
    const TFrete& frete = *nota->Frete;  // only the first of the three volumes
    EXPECT_EQ(frete.qVol, 30);
    EXPECT_EQ(frete.nVol, QStringLiteral("1-30"));
    EXPECT_DOUBLE_EQ(frete.pesoL, 372);
    EXPECT_DOUBLE_EQ(frete.pesoB, 398.4);
    EXPECT_EQ(frete.CNPFCPF(), QStringLiteral("30885261000105"));

    const TLocal& entrega = *nota->LocalEntrega;
    EXPECT_EQ(entrega.CpfCnpj, kDealer);
    EXPECT_EQ(entrega.Nome, QStringLiteral("Serra Azul Veiculos e Pecas Ltda - Deposito"));
    EXPECT_EQ(entrega.Logradouro, QStringLiteral("Rua Jose Paulino"));
    EXPECT_EQ(entrega.Numero, QStringLiteral("77"));
    EXPECT_EQ(entrega.Bairro, QStringLiteral("Centro"));
    // TLocal keeps the municipality, CEP and country codes as text, whereas the issuer's and
    // recipient's addresses hold cMun and CEP as numbers. Copying from one kind to the other needs
    // a conversion.
    EXPECT_EQ(entrega.CodMunicipio, QStringLiteral("3509502"));
    EXPECT_EQ(entrega.NomeMunicipio, QStringLiteral("Campinas"));
    EXPECT_EQ(entrega.UF, QStringLiteral("SP"));
    EXPECT_EQ(entrega.CEP, QStringLiteral("13013001"));
    EXPECT_EQ(entrega.CodPais, QStringLiteral("1058"));
    EXPECT_EQ(entrega.Telefone, QStringLiteral("1932415520"));
    // The text names no pick-up place, but the object is there to be read. An empty CpfCnpj is the
    // sign to look for.
    EXPECT_TRUE(nota->LocalRetirada->CpfCnpj.isEmpty());
    EXPECT_EQ(nota->Compra->xNEmp, QStringLiteral("NE-88"));
    EXPECT_EQ(nota->Compra->xPed, QStringLiteral("PC-2025-0702"));
    EXPECT_EQ(nota->Compra->xCont, QStringLiteral("CT-LUB-2025"));

    ASSERT_EQ(nota->Produtos.size(), 3u);
    const TProduto& oleo = *nota->Produtos[0];
    EXPECT_EQ(oleo.xProd, QStringLiteral("Oleo lubrificante sintetico 5W30 API SN 1L"));
    EXPECT_DOUBLE_EQ(oleo.vDesc, 152.64);
    EXPECT_EQ(oleo.Imposto->ICMS->CST, QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(oleo.Imposto->ICMS->vBCSTRet, 9158.40);
    // In this group pST is read, unlike the code 500 item of the Simples Nacional test, where it
    // stays zero. 18% of 9158.40 is 1648.51, which is the sum of vICMSSubstituto (1373.76) and
    // vICMSSTRet (274.75).
    EXPECT_DOUBLE_EQ(oleo.Imposto->ICMS->pST, 18);
    EXPECT_DOUBLE_EQ(oleo.Imposto->ICMS->vICMSSubstituto, 1373.76);
    EXPECT_DOUBLE_EQ(oleo.Imposto->ICMS->vICMSSTRet, 274.75);
    EXPECT_EQ(oleo.Imposto->Pis->CST, QStringLiteral("04"));
    EXPECT_EQ(oleo.Imposto->Cofins->CST, QStringLiteral("04"));
    EXPECT_EQ(nota->Produtos[1]->xProd, QStringLiteral("Fluido de transmissao automatica ATF Dexron III 1L"));
    const TProduto& aditivo = *nota->Produtos[2];
    EXPECT_DOUBLE_EQ(aditivo.vFrete, 45);
    EXPECT_EQ(aditivo.Imposto->ICMS->CST, QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(aditivo.Imposto->ICMS->pRedBC, 33.33);
    EXPECT_DOUBLE_EQ(aditivo.Imposto->ICMS->vBC, 1239.66);
    // The reduced base doesn't bring exempted tax with it: the value stays zero and the reason
    // empty.
    EXPECT_DOUBLE_EQ(aditivo.Imposto->ICMS->vICMSDeson, 0);
    EXPECT_TRUE(aditivo.Imposto->ICMS->motDesICMS.isEmpty());

    EXPECT_EQ(nota->infCpl,
              QStringLiteral("Pagamento em 4 parcelas (30/60/90/120 dias) e entrega no deposito."));
    // The two free entries of the issuer, kept as they came.
    ASSERT_EQ(nota->ObsCont.size(), 2u);
    EXPECT_EQ(nota->ObsCont[0]->xCampo, QStringLiteral("Vendedor"));
    EXPECT_EQ(nota->ObsCont[1]->xCampo, QStringLiteral("Pedido"));
    EXPECT_TRUE(nota->ImpTotDesc);       // entries present, none named "OBSQOR"
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 12632.76);
}

// ---- small fixtures: one rule each ----

TEST(LeNFe400, SinglePhaseFuelGroupsGiveCstAndValues) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-icms-monofasico.xml")));
    ASSERT_EQ(nota->Produtos.size(), 4u);
    // The single-phase groups have no fields of their own here; their amounts land in the ordinary
    // ICMS fields. For code 02 the tax is in vICMS.
    const TIcms& i02 = *nota->Produtos[0]->Imposto->ICMS;
    EXPECT_EQ(i02.CST, QStringLiteral("02"));
    EXPECT_DOUBLE_EQ(i02.vICMS, 147);
    const TIcms& i15 = *nota->Produtos[1]->Imposto->ICMS;
    EXPECT_EQ(i15.CST, QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(i15.vICMS, 112);
    // Code 15 fills two fields: the own tax goes to vICMS and the second amount to vICMSST.
    EXPECT_DOUBLE_EQ(i15.vICMSST, 56);
    const TIcms& i53 = *nota->Produtos[2]->Imposto->ICMS;
    EXPECT_EQ(i53.CST, QStringLiteral("53"));
    // Code 53 defers part of the tax: 40% of 125 is 50, and the 75 left over is what vICMS holds.
    EXPECT_DOUBLE_EQ(i53.vICMSOp, 125);
    EXPECT_DOUBLE_EQ(i53.pDif, 40);
    EXPECT_DOUBLE_EQ(i53.vICMSDif, 50);
    EXPECT_DOUBLE_EQ(i53.vICMS, 75);
    const TIcms& i61 = *nota->Produtos[3]->Imposto->ICMS;
    EXPECT_EQ(i61.CST, QStringLiteral("61"));
    // For code 61 the amount goes to vICMSSTRet, not to vICMS, so summing vICMS over the items
    // would miss it.
    EXPECT_DOUBLE_EQ(i61.vICMSSTRet, 147);
    EXPECT_EQ(i61.orig, QStringLiteral("0"));
}

// An item with a blank cProd is left out of the list without making the reading fail, and the
// others keep the numbers they have in the text. After such a gap, Produtos[1] carries nItem 3, so
// nItem must not be worked out from the position in the list.
TEST(LeNFe400, BlankProductCodeIsSkippedAndItemsKeepTheirNumbers) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-cprod-em-branco.xml")));
    ASSERT_EQ(nota->Produtos.size(), 2u);
    EXPECT_EQ(nota->Produtos[0]->cProd, QStringLiteral("PRIMEIRO"));
    EXPECT_EQ(nota->Produtos[0]->nItem, 1);
    EXPECT_EQ(nota->Produtos[1]->cProd, QStringLiteral("TERCEIRO"));
    EXPECT_EQ(nota->Produtos[1]->nItem, 3);
}

// An invoice may arrive without the authorisation protocol around it. The reading still succeeds
// and finds layout, key and items; Protocolo() can still be called and gives a zero time and an
// empty number.
TEST(LeNFe400, BareNFeIsWrappedAndLeavesAuthorisationTimeEmpty) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-sem-protnfe.xml")));
    EXPECT_EQ(nota->Versao, tv400);
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250307318446000108550010000007011000007018"));
    EXPECT_EQ(nota->Protocolo().DtHrAutorizacao, 0);
    EXPECT_TRUE(nota->Protocolo().nProt.isEmpty());
    ASSERT_EQ(nota->Produtos.size(), 1u);
    EXPECT_EQ(nota->Identificacao->tpAmb, taHomologacao);
}

// Values out of the layout's notation read as the conversions' zero, not as part of what they hold.
TEST(LeNFe400, DatesInAnotherOrderAndDoubleSignsReadAsZero) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-valores-fora-do-padrao.xml")));
    EXPECT_EQ(nota->Identificacao->dhEmi, 0);
    EXPECT_EQ(nota->Identificacao->dhSaiEnt, 0);
    ASSERT_EQ(nota->Produtos.size(), 1u);
    EXPECT_EQ(nota->Produtos[0]->qCom, 0);
    // The odd quantity beside it doesn't disturb vProd, nor is vProd recalculated from qCom. Since
    // Le requires success, values the conversions can't take don't count as reading errors.
    EXPECT_DOUBLE_EQ(nota->Produtos[0]->vProd, 600);
}

TEST(LeNFe400, SuitePrintOptionsFromObsQor) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-obsqor-opcoes.xml")));
    // The options come from free-note entries and end up as fields of the invoice. ImpValDesc is
    // false although an entry named VDESC is present, so having the entry isn't enough to turn an
    // option on. TranspBranco and ImpCRT stay as the texts N and S, while the others are booleans.
    EXPECT_TRUE(nota->ImpPerDesc);
    EXPECT_FALSE(nota->ImpValDesc);
    EXPECT_TRUE(nota->ImpTotDesc);
    EXPECT_EQ(nota->TranspBranco, QStringLiteral("N"));
    EXPECT_TRUE(nota->NaoImpIPIItem);
    EXPECT_TRUE(nota->ImpDtHrSaida);
    EXPECT_EQ(nota->ImpCRT, QStringLiteral("S"));
    // Entries turned into options are not taken out of the notes. All eight remain in ObsCont, in
    // this order, next to PAG1, which carries a plain text.
    const QStringList campos = {"PAG1", "PDESC", "VDESC", "TDESC", "VTRANSP", "SEMIPI", "IDHSAIDA", "IMPCRT"};
    ASSERT_EQ(nota->ObsCont.size(), static_cast<size_t>(campos.size()));
    for (int i = 0; i < campos.size(); ++i) {
        EXPECT_EQ(nota->ObsCont[i]->xCampo, campos[i]);
    }
    EXPECT_EQ(nota->ObsCont[0]->xTexto, QStringLiteral("Boleto 30 dias"));
}

// Calls the reader directly because Le would report the expected error as a failure.
TEST(LeNFe400, BadProcessIndicatorFailsAfterItemsWereRead) {
    TNotaFiscalEletronica nota;
    QString erro;
    EXPECT_TRUE(
        XMLToNotaFiscal(LeFixture(QStringLiteral("nfe400-procref-indproc-invalido.xml")), nota, erro));
    EXPECT_EQ(erro, QStringLiteral("Erro ao montar Nota"));
    // A failed reading doesn't clear what it had already stored: the item, the totals and the
    // process number are there when the error comes back. Callers must go by the returned flag and
    // not by whether the invoice holds data.
    EXPECT_EQ(nota.Produtos.size(), 1u);
    EXPECT_DOUBLE_EQ(nota.TotalICMS->vNF, 600);
    // The process number is text and keeps its leading zeros.
    EXPECT_EQ(nota.NProc, QStringLiteral("0001234"));
}

// ---- failures and the format settings ----

TEST(LeNFe400, MalformedSamplesFailAndLeaveFormatSettingsAlone) {
    const char* malformados[] = {"nfe400-malformado-xml-quebrado.xml", "nfe400-malformado-sem-infnfe.xml",
                                 "nfe400-malformado-raiz-errada.xml",
                                 "nfe400-malformado-namespace-errado.xml"};
    // Created before the first change, because FormatSettings is shared by the whole process and
    // later tests would otherwise run with the values set below.
    TFormatSettingsGuard guarda;
    // The comma, the slash and the day-first date all differ from the notation of the XML, which
    // uses a decimal point and dates like 2025-03-05. Settings left behind in the XML's notation
    // would therefore show up in the checks below.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().DateSeparator = QLatin1Char('/');
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    for (const char* nome : malformados) {
        SCOPED_TRACE(nome);
        // A new invoice for each text, so that the check for an empty item list can't be affected
        // by the text before it.
        TNotaFiscalEletronica nota;
        QString erro;
        EXPECT_TRUE(XMLToNotaFiscal(LeAmostra(QString::fromLatin1(nome)), nota, erro));
        EXPECT_EQ(erro, QStringLiteral("Erro ao montar Nota"));
        EXPECT_TRUE(nota.Produtos.empty());
        // Checked after each failure and not once at the end, so the message names the text whose
        // error path left the settings changed.
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(','));
        EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
        EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }
}

// The counterpart of the test above for a reading that succeeds, with settings that fit no number
// or date in the text. If the reader converted through them, 105396.63 would not be read with # as
// the decimal separator, nor a date written year first under mm.dd.yyyy.
TEST(LeNFe400, ReadingDoesNotDependOnOrChangeFormatSettings) {
    TFormatSettingsGuard guarda;
    FormatSettings().DecimalSeparator = QLatin1Char('#');
    FormatSettings().DateSeparator = QLatin1Char('.');
    FormatSettings().ShortDateFormat = QStringLiteral("mm.dd.yyyy");
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-planalto-veiculo-novo.xml")));
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vNF, 105396.63);
    EXPECT_DATA(EncodeDateTime(2025, 6, 2, 9, 30, 0, 0), nota->Identificacao->dhEmi);
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('#'));
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("mm.dd.yyyy"));
}

// The layout is the versao attribute of infNFe, whatever its quoting; a versao elsewhere is not it.
TEST(XMLToNota, LayoutByTheVersionOfInfNFe) {
    // One fixture is the base for all cases, so they differ in nothing but the edit made to each.
    const QString base = LeFixture(QStringLiteral("nfe400-sem-protnfe.xml"));
    struct Caso {
        QString xml;
        TVersao versao;
    };
    // Each edit works on its own copy, since replace changes the string it is called on. A search
    // text that isn't found leaves the copy as it was, so the fixture must keep versao in double
    // quotes and the verProc element exactly as searched for here. The last case adds a second
    // versao with 1.10 and still expects 4.00.
    const Caso casos[] = {
        {base, tv400},
        {QString(base).replace(QStringLiteral("versao=\"4.00\""), QStringLiteral("versao=\"3.10\"")), tv310},
        {QString(base).replace(QStringLiteral("versao=\"4.00\""), QStringLiteral("versao='4.00'")), tv400},
        {QString(base).replace(QStringLiteral("versao=\"4.00\""), QStringLiteral("versao=\"2.00\"")), tv200},
        {QString(base).replace(QStringLiteral("<verProc>teste</verProc>"),
                               QStringLiteral("<verProc>teste</verProc><xJust versao=\"1.10\"/>")),
         tv400},
    };
    for (const Caso& c : casos) {
        TNotaFiscalEletronica nota;
        QString erro;
        EXPECT_FALSE(XMLToNotaFiscal(c.xml, nota, erro)) << erro.toStdString();
        EXPECT_EQ(nota.Versao, c.versao);
    }
}

// Elements named NFe in another namespace are passed over on the way to the invoice; a text of many of
// them nested is searched in time that grows with its size, not with its square.
TEST(XMLToNota, ManyNestedNFeOfAnotherNamespaceAreSearchedInLinearTime) {
    QString nfe = LeFixture(QStringLiteral("nfe400-sem-protnfe.xml"));
    // Cuts away whatever stands before the root element, such as an XML declaration, which may not
    // appear inside another element. The rest can then be placed within w.
    nfe.remove(0, nfe.indexOf(QStringLiteral("<NFe")));
    // Deep enough to tell the two growth rates apart: one pass meets 60000 tags, whereas searching
    // the remaining depth again at each level would take about 30000 x 30000 / 2, or 450 million
    // steps.
    const int niveis = 30000;
    // The nested elements are all closed before the invoice begins, so the invoice is a sibling of
    // the nest, directly under w, and the search has to get past the whole nest to reach it.
    const QString xml = QStringLiteral("<w>") + QStringLiteral("<NFe>").repeated(niveis) +
                        QStringLiteral("</NFe>").repeated(niveis) + nfe + QStringLiteral("</w>");
    QElapsedTimer relogio;
    relogio.start();
    // The clock covers the reading together with the two checks inside Le; the building of the
    // text is already done when it starts.
    const auto nota = Le(xml);
    EXPECT_LT(relogio.elapsed(), 2000);
    EXPECT_EQ(nota->ChaveDeAcesso(), QStringLiteral("35250307318446000108550010000007011000007018"));
    EXPECT_EQ(nota->Produtos.size(), 1u);
}

// What a real file carries and the model has a place for is kept: the zone, the indicators, the
// payments with their card, the import's transport, the destination state's ICMS and its totals,
// the technical contact, the export data and the other parties' notes.
TEST(NFeLeitor400, AForeignBuyersInvoiceKeepsWhatTheFileSays) {
    const auto nota = Le(LeFixture(QStringLiteral("nfe400-exportacao-comprador-estrangeiro.xml")));
    const TIde& i = *nota->Identificacao;
    // The zone is stored on the invoice, apart from the dates. The time below stays at the 17:45
    // of the text and is not shifted by these two hours.
    EXPECT_EQ(nota->TimeZone, -2);
    EXPECT_DATA(EncodeDateTime(2025, 4, 14, 17, 45, 0, 0), i.dhSaiEnt);
    EXPECT_EQ(i.idDest, 3);
    EXPECT_EQ(i.indFinal, QStringLiteral("0"));
    EXPECT_EQ(i.indPres, QStringLiteral("9"));
    const TDestinatario& d = *nota->Destinatario;
    // A foreign buyer is identified by this field, and CNPJCPF() is then empty. Code that needs
    // some identification for the recipient has to look at both.
    EXPECT_EQ(d.idEstrangeiro, QStringLiteral("EXTERIOR"));
    EXPECT_EQ(d.CNPJCPF(), QString());
    EXPECT_EQ(d.indIEDest, QStringLiteral("9"));
    ASSERT_EQ(nota->AutXML.size(), 1u);
    EXPECT_EQ(nota->AutXML[0]->CNPJCPF(), QStringLiteral("07318446000108"));
    ASSERT_EQ(nota->Pag.size(), 2u);
    // Payment and card brand codes are numbers, so a code written with a leading zero comes back
    // without it.
    EXPECT_EQ(nota->Pag[0]->tPag, 3);
    EXPECT_DOUBLE_EQ(nota->Pag[0]->vPag, 1251.50);
    EXPECT_EQ(nota->Pag[0]->card->CNPJ, QStringLiteral("01425787000104"));
    EXPECT_EQ(nota->Pag[0]->card->tBand, 2);
    EXPECT_EQ(nota->Pag[0]->card->cAut, QStringLiteral("AUT778812"));
    EXPECT_EQ(nota->Pag[1]->tPag, 1);
    const TProduto& p = *nota->Produtos[0];
    EXPECT_DOUBLE_EQ(p.Imposto->vTotTrib, 267.23);
    EXPECT_DOUBLE_EQ(p.Imposto->ICMSUFDest->vBCUFDest, 823.50);
    EXPECT_DOUBLE_EQ(p.Imposto->ICMSUFDest->pICMSInter, 12);
    // The destination state's share is 6% of the 823.50 base, which gives 49.41, and the invoice
    // total below repeats that amount.
    EXPECT_DOUBLE_EQ(p.Imposto->ICMSUFDest->vICMSUFDest, 49.41);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vFCPUFDest, 16.47);
    EXPECT_DOUBLE_EQ(nota->TotalICMS->vICMSUFDest, 49.41);
    EXPECT_EQ(nota->Exporta->UFEmbarq, QStringLiteral("SP"));
    EXPECT_EQ(nota->Exporta->xLocEmbarq, QStringLiteral("Porto de Santos"));
    ASSERT_EQ(nota->ObsCont.size(), 1u);
    EXPECT_EQ(nota->ObsCont[0]->xCampo, QStringLiteral("Pedido"));
    EXPECT_EQ(nota->ObsCont[0]->xTexto, QStringLiteral("PO-2025-0418"));
    // The notes for the tax authority have a list of their own and don't mix with the issuer's
    // entries in ObsCont.
    ASSERT_EQ(nota->ObsFisco.size(), 1u);
    EXPECT_EQ(nota->ObsFisco[0]->xCampo, QStringLiteral("Despacho"));
    EXPECT_EQ(nota->RespTecnico->CNPJ, QStringLiteral("29841037000124"));
}

// Reads the same sample as the earlier import test, but looks at the zone, the intermediary of the
// import, the approximate tax total and the technical contact.
TEST(NFeLeitor400, AnImportKeepsItsTransportItsTaxesAndItsTechnicalContact) {
    const auto nota = Le(LeAmostra(QStringLiteral("nfe400-atlantico-importacao-di.xml")));
    // The previous test expects -2, so the zone comes from the text and isn't a fixed value.
    EXPECT_EQ(nota->TimeZone, -3);
    const TProduto& p = *nota->Produtos[0];
    EXPECT_EQ(p.DI->tpViaTransp, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(p.DI->vAFRMM, 246.75);
    EXPECT_EQ(p.DI->tpIntermedio, QStringLiteral("2"));
    EXPECT_EQ(p.DI->CNPJ, kDealer);
    EXPECT_DOUBLE_EQ(p.Imposto->vTotTrib, 4023.80);
    EXPECT_DOUBLE_EQ(p.Imposto->II->vBC, 9870.00);
    EXPECT_EQ(p.Imposto->IPI->cEnq, QStringLiteral("999"));
    EXPECT_EQ(nota->RespTecnico->XContato, QStringLiteral("Suporte Emissor Fiscal"));
    EXPECT_FALSE(nota->Pag.empty());
}

// A text the reader's own tokenizer leaves to the document (an entity it does not define, kept as it
// stands) is read through the document's tree, to the same invoice as the text that spells it out.
TEST(LeNFe400, TextLeftToTheDocumentReadsAsTheSpelledOutOne) {
    const QString amostra = LeAmostra(QStringLiteral("nfe400-vale-simples-nacional.xml"));
    // The position serves both copies, because each insertion goes into a separate copy of the
    // same text. indexOf gives -1 when the tag isn't there, and the test stops before using that
    // as a position.
    const qsizetype fim = amostra.indexOf(QStringLiteral("</xProd>"));
    ASSERT_GT(fim, 0);
    QString documento = amostra;
    documento.insert(fim, QStringLiteral(" &nbsp;"));
    QString soletrado = amostra;
    // With the ampersand escaped, the text has no undefined entity, and its parsed value contains
    // the same characters that the other copy is expected to keep as they stand.
    soletrado.insert(fim, QStringLiteral(" &amp;nbsp;"));

    const auto lida = Le(documento);
    const auto esperada = Le(soletrado);

    EXPECT_EQ(lida->Versao, tv400);
    EXPECT_EQ(lida->ChaveDeAcesso(), esperada->ChaveDeAcesso());
    ASSERT_EQ(lida->Produtos.size(), esperada->Produtos.size());
    // Two empty lists would pass the size comparison, so this is needed before the first item is
    // used.
    ASSERT_FALSE(lida->Produtos.empty());
    // Equality alone wouldn't notice if both readings dropped the inserted text; this check shows
    // that it came through.
    EXPECT_TRUE(lida->Produtos[0]->xProd.Value().contains(QStringLiteral("nbsp")));
    for (size_t i = 0; i < lida->Produtos.size(); ++i) {
        EXPECT_EQ(lida->Produtos[i]->xProd.Value(), esperada->Produtos[i]->xProd.Value());
        EXPECT_EQ(lida->Produtos[i]->nItem, esperada->Produtos[i]->nItem);
        EXPECT_EQ(lida->Produtos[i]->Imposto->ICMS->CST, esperada->Produtos[i]->Imposto->ICMS->CST);
    }
    // Exact comparison is fine for these doubles: both values come from the same digits in the
    // text, with no arithmetic in this test between them.
    EXPECT_EQ(lida->TotalICMS->vNF, esperada->TotalICMS->vNF);
    EXPECT_EQ(lida->Emitente->xNome, esperada->Emitente->xNome);
    EXPECT_EQ(lida->Protocolo().nProt, esperada->Protocolo().nProt);
}
