/*
 * Checks the in-memory electronic invoice: its defaults, the cleaning and padding done when fields
 * are assigned, and the codes derived from them. Most fields are assigned like plain variables,
 * but reading one back gives the normalised text, so the tests write a value and compare what
 * returns. The later tests build on each other: first the modulo 11 digit with known sums, then
 * the access key and the contingency code, whose last digit is checked with that same function.
 */
#include "NFeTestes.h"
#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"

TEST(TNotaFiscalEletronica, NewDocumentHasDefaultsAndEveryPart) {
    TNotaFiscalEletronica nota;
    EXPECT_EQ(nota.ImpCRT, QStringLiteral("N"));
    EXPECT_TRUE(nota.PreencherXPag);
    EXPECT_FALSE(nota.ImpValDesc || nota.ImpTotDesc || nota.ImpPerDesc || nota.NaoImpIPIItem ||
                 nota.ImpDtHrSaida || nota.GeraIndSomaPISCOFINSST || nota.GeraCBarra || nota.GeraICMSPART ||
                 nota.Vigencia_NT2021_004 || nota.Vigencia_NT2019_001 || nota.Vigencia_NT2023_004 ||
                 nota.UsaVornTef || nota.MeioPlendo);
    EXPECT_EQ(nota.Versao, tv110);
    EXPECT_TRUE(nota.Produtos.empty() && nota.Titulos.empty() && nota.ObsCont.empty() &&
                nota.ObsFisco.empty() && nota.AutXML.empty() && nota.Pag.empty() && nota.InfIntermed.empty());
    // Zero stands for no date, meaning the document has not been authorised yet.
    EXPECT_EQ(nota.Protocolo().DtHrAutorizacao, 0);
    EXPECT_EQ(nota.Frete->modFrete, pcEmitente);
    EXPECT_EQ(nota.Frete->TipoPessoa, tpPessoaJuridica);

    TProduto item;
    EXPECT_TRUE(item.IndicadorEscala);
    EXPECT_EQ(item.indTot, 0);
    EXPECT_TRUE(item.NVE.isEmpty());
    EXPECT_EQ(item.veicProd->tpOp, toVendaConcessionaria);
    EXPECT_EQ(item.Imposto->ICMS->modBC, miMargemValorAgregado);
    EXPECT_EQ(item.Imposto->ICMS->modBCST, msPrecoTabelado);
    // Untouched, the code is empty; assigning an empty text is different and gives 00, as the next
    // test shows.
    EXPECT_TRUE(item.Imposto->ICMS->CST.Value().isEmpty());
}

TEST(TNotaFiscalEletronica, CstSettersPadOrCut) {
    struct Caso {
        QString entrada, icms, ipi;
    };
    // Both codes are padded to two digits. They part at three: ICMS keeps 102 whole, while IPI
    // cuts it to 10. With four digits ICMS does not keep three but cuts to two as well, so 1234
    // gives 12.
    const Caso casos[] = {{"0", "00", "00"},    {"5", "05", "05"},    {"10", "10", "10"},
                          {"102", "102", "10"}, {"1234", "12", "12"}, {"", "00", "00"}};
    for (const Caso& c : casos) {
        TIcms icms;
        TIPI ipi;
        icms.CST = c.entrada;
        ipi.CST = c.entrada;
        EXPECT_EQ(icms.CST, c.icms) << c.entrada.toStdString();
        EXPECT_EQ(ipi.CST, c.ipi) << c.entrada.toStdString();
    }
}

TEST(TNotaFiscalEletronica, TextSettersCleanCutAndFill) {
    TProduto item;
    // Longer codes are cut to eight digits, but shorter ones are left as they are, without
    // padding.
    item.NCM = QStringLiteral("8708999012");
    EXPECT_EQ(item.NCM, QStringLiteral("87089990"));
    item.NCM = QStringLiteral("870899");
    EXPECT_EQ(item.NCM, QStringLiteral("870899"));
    // Point, comma and percent sign survive in this field, while the accents are still removed.
    item.infAdProd = QStringLiteral("Peça com 10,5% de desconto. Garantia");
    EXPECT_EQ(item.infAdProd, QStringLiteral("Peca com 10,5% de desconto. Garantia"));
    item.xProd = QStringLiteral("  Óleo & filtro ");
    EXPECT_EQ(item.xProd, QStringLiteral("Oleo e filtro"));

    TNotaFiscalEletronica nota;
    nota.infCpl = QStringLiteral("Linha 1\nLinha 2 & fim");
    EXPECT_EQ(nota.infCpl, QStringLiteral("Linha 1 Linha 2 e fim"));
    // Here the ampersand stays, whereas infCpl and the product name turn it into the letter e.
    nota.infAdFisco = QStringLiteral("A & B");
    EXPECT_EQ(nota.infAdFisco, QStringLiteral("A & B"));
    nota.Destinatario->xNome = QStringLiteral("Pães & Cia");
    EXPECT_EQ(nota.Destinatario->xNome, QStringLiteral("Paes & Cia"));
    nota.Destinatario->IE = QStringLiteral("244 518 730 119");
    EXPECT_EQ(nota.Destinatario->IE, QStringLiteral("244518730119"));

    // A null text is padded as well, so an issuer without a number reads as all zeros and not as
    // empty.
    nota.Emitente->CNPJ = QString();
    nota.Emitente->CPF = QString();
    EXPECT_EQ(nota.Emitente->CNPJ, QStringLiteral("00000000000000"));
    EXPECT_EQ(nota.Emitente->CPF, QStringLiteral("00000000000"));
    nota.Emitente->CNPJ = QStringLiteral("123456789012345678");
    EXPECT_EQ(nota.Emitente->CNPJ, QStringLiteral("12345678901234"));
}

// The setters skip the cleaning for texts it would not change; they must agree with it on every character.
TEST(TNotaFiscalEletronica, CleaningSettersAgreeWithTheCleanerOnEveryCharacter) {
    QString caracteres;
    // Starts at 1, leaving out the null character, and covers the rest of the first 256 codes.
    for (char16_t u = 1; u < 256; ++u) {
        caracteres += QChar(u);
    }
    // The last two lie beyond the first 256 codes: a typographic apostrophe and the euro sign.
    caracteres += QStringLiteral("\u00c3\u00a7\u2019\u20ac");
    for (const QChar c : caracteres) {
        // Short texts, and long ones with the character inside a block of eight or after the blocks.
        for (const QString& texto :
             {QStringLiteral("a") + c + QStringLiteral("b"), QString(c) + QStringLiteral("x"),
              QStringLiteral("x") + c, QStringLiteral("Filtro d") + c + QStringLiteral("e oleo 1.6 16V"),
              QStringLiteral("Ref. 10452-0452 ") + c}) {
            // The full cleaning is the reference in all four comparisons. Its second argument
            // lists characters to keep, the ampersand for recipient names and point, comma and
            // percent for the product's additional text.
            EXPECT_EQ(NFeSetter::Limpo(texto), TrocaCaracteresEspeciais(texto, QString(), false))
                << int(c.unicode());
            EXPECT_EQ(NFeSetter::LimpoComE(texto), TrocaCaracteresEspeciais(texto, QString(), true));
            EXPECT_EQ(NFeSetter::LimpoNomeDest(texto),
                      TrocaCaracteresEspeciais(texto, QStringLiteral("&"), true));
            EXPECT_EQ(NFeSetter::LimpoInfAdProd(texto),
                      TrocaCaracteresEspeciais(texto, QStringLiteral(".,%"), false));
        }
    }
}

TEST(TNotaFiscalEletronica, PartyNumbersFollowKindAtAssignment) {
    TDestinatario dest;
    dest.TipoPessoa = tpPessoaFisica;
    dest.SetCNPJCPF(QStringLiteral("123"));
    EXPECT_EQ(dest.CNPJCPF(), QStringLiteral("00000000123"));
    // Changing the kind does not touch a number already stored; it has to be assigned again to be
    // padded to 14. So the kind must be set first.
    dest.TipoPessoa = tpPessoaJuridica;
    EXPECT_EQ(dest.CNPJCPF(), QStringLiteral("00000000123"));
    dest.SetCNPJCPF(QStringLiteral("123"));
    EXPECT_EQ(dest.CNPJCPF(), QStringLiteral("00000000000123"));

    TFrete frete;
    frete.SetCNPFCPF(QStringLiteral("12345678901"));
    EXPECT_EQ(frete.CNPFCPF(), QStringLiteral("00012345678901"));
    // A blank text is ignored and the earlier number stays, unlike the issuer's CNPJ, where a null
    // text becomes zeros.
    frete.SetCNPFCPF(QStringLiteral("   "));
    EXPECT_EQ(frete.CNPFCPF(), QStringLiteral("00012345678901"));

    // No kind is given here, so the length chooses: the thirteen characters of the first text are
    // padded to 14, and the ten digits of the last one to 11.
    TautXML aut;
    aut.SetCNPJCPF(QStringLiteral("123.456.789-0"));  // 14 characters with its marks: the CNPJ rule
    EXPECT_EQ(aut.CNPJCPF(), QStringLiteral("0123.456.789-0"));
    aut.SetCNPJCPF(QStringLiteral(" "));
    EXPECT_EQ(aut.CNPJCPF(), QStringLiteral("0123.456.789-0"));
    aut.SetCNPJCPF(QStringLiteral("1234567890"));
    EXPECT_EQ(aut.CNPJCPF(), QStringLiteral("01234567890"));
}

TEST(CalculaModulo11, CheckDigitCases) {
    // With resto set the function returns the remainder itself, so 123 gives 5. Otherwise it
    // returns 11 minus the remainder, here 6, or 0 when the remainder is 0 or 1.
    struct Caso {
        QString digitos;
        bool resto;
        QString esperado;
    };
    const Caso casos[] = {
        {"", false, "0"},
        {"123", false, "6"},  // 3x2 + 2x3 + 1x4 = 16, remainder 5
        {"123", true, "5"},
        {"0", false, "0"},  // remainder 0
        {"6", false, "0"},  // 12 -> remainder 1
        {"7", false, "8"},  // 14 -> remainder 3
        {"1", false, "9"},  // 2 -> remainder 2 gives 9
        {"1", true, "2"},
        // weights restart at 2 after 9: ten ones weigh 2..9,2,3 = 49 -> remainder 5 -> 6
        {"1111111111", false, "6"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(CalculaModulo11(c.digitos, 9, c.resto), c.esperado) << c.digitos.toStdString();
    }
}

// An alphanumeric CNPJ counts each character as its code minus 48 and never raises.
TEST(CalculaModulo11, AlphanumericCnpjGivesOfficialDigits) {
    // Check digits of the published example 12.ABC.345/01DE-35.
    EXPECT_EQ(CalculaModulo11(QStringLiteral("12ABC34501DE"), 9, false), QStringLiteral("3"));
    // The second digit is calculated with the first one, 3, already appended. Letters weigh
    // heavily, A counting as 65 - 48 = 17; the weighted sum is 424, the remainder 6, and 11 - 6 =
    // 5.
    EXPECT_EQ(CalculaModulo11(QStringLiteral("12ABC34501DE3"), 9, false), QStringLiteral("5"));
    // The hyphen and the slash have codes below 48 and so count as negative numbers, which must
    // not raise either.
    EXPECT_NO_THROW(CalculaModulo11(QStringLiteral("35-?/x"), 9, false));
}

namespace {
void PreencheChave(TNotaFiscalEletronica& nota) {
    nota.Versao = tv400;
    nota.Identificacao->cUF = 35;
    nota.Identificacao->dhEmi = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);
    nota.Emitente->CNPJ = QStringLiteral("07318446000108");
    nota.Identificacao->modNF = QStringLiteral("55");
    nota.Identificacao->serie = 1;
    nota.Identificacao->nNF = 123;
    nota.Identificacao->tpEmis = feNormal;
    // Nine digits, though the key has room for the emission digit and eight more; the tests below
    // show how the first one is treated.
    nota.Identificacao->cNF = 138172645;
}
}  // namespace

TEST(GeraChave, BuildsFortyFourDigitKeyOfLayout400) {
    TNotaFiscalEletronica nota;
    PreencheChave(nota);
    // Reading the key is what builds it, and the same step fills cDV, which is why cDV is checked
    // only afterwards.
    const QString chave = nota.ChaveDeAcesso();
    // State 35, year and month 2403, CNPJ, model 55, series 001, number 000000123, then emission
    // digit 1 and code 38172645: 43 digits before the check digit.
    const QString corpo = QStringLiteral("3524030731844600010855001000000123138172645");
    ASSERT_EQ(chave.length(), 44);
    EXPECT_EQ(chave.left(43), corpo);
    EXPECT_EQ(chave.right(1), CalculaModulo11(corpo, 9, false));
    EXPECT_EQ(nota.Identificacao->cDV, chave.right(1).toInt());
}

TEST(GeraChave, EmissionDigitOldLayoutAndShortCode) {
    struct Caso {
        TVersao versao;
        TFormaEmissao tpEmis;
        double cNF;
        QString tail;  // positions 35 on, less the check digit
    };
    // In layout 4.00 the emission form decides the first digit, so feSVCRS turns 138172645 into
    // 738172645, while layout 1.10 leaves the number as given. A short code is padded to eight
    // digits behind the emission digit: 4521 gives 1 and 00004521.
    const Caso casos[] = {{tv400, feContingenciaNFCE, 138172645, "138172645"},
                          {tv400, feSVCRS, 138172645, "738172645"},
                          {tv400, feNormal, 4521, "100004521"},
                          {tv110, feSVCRS, 138172645, "138172645"}};
    for (const Caso& c : casos) {
        TNotaFiscalEletronica nota;
        PreencheChave(nota);
        nota.Versao = c.versao;
        nota.Identificacao->tpEmis = c.tpEmis;
        nota.Identificacao->cNF = c.cNF;
        const QString chave = nota.ChaveDeAcesso();
        // Skips 34 digits and drops the last: for a key of 44 that leaves 44 - 35 = 9.
        EXPECT_EQ(chave.mid(34, chave.length() - 35), c.tail);
    }
}

TEST(GeraChave, AssignedKeyStaysAndZeroDateGivesDecemberNinetyNine) {
    TNotaFiscalEletronica nota;
    // Not a valid key on purpose: any text already assigned stops GeraChave from building a new
    // one or touching cDV.
    nota.SetChaveDeAcesso(QStringLiteral("given"));
    nota.Identificacao->cDV = 7;
    nota.GeraChave();
    EXPECT_EQ(nota.ChaveDeAcesso(), QStringLiteral("given"));
    EXPECT_EQ(nota.Identificacao->cDV, 7);

    TNotaFiscalEletronica vazia;
    // An unset emission date is 0, which in this date type is 30 December 1899, hence year 99 and
    // month 12.
    EXPECT_EQ(vazia.ChaveDeAcesso().mid(2, 4), QStringLiteral("9912"));
}

TEST(DadosAdicionais, ContingencyCode) {
    TNotaFiscalEletronica nota;
    PreencheChave(nota);
    nota.TotalICMS->vNF = 1234.5;
    nota.TotalICMS->vICMS = 0;
    nota.TotalICMS->vST = 10;
    // The total is written in cents with 14 digits, so 1234.5 gives 00000000123450. The 21 goes
    // with an ICMS value of zero and an ST value above zero, and 15 is the day of emission. These
    // 35 digits and the check digit make 36.
    const QString codigo = QStringLiteral("352") + QStringLiteral("07318446000108") +
                           QStringLiteral("00000000123450") + QStringLiteral("21") + QStringLiteral("15");
    const QString dados = nota.DadosAdicionais();
    ASSERT_EQ(dados.length(), 36);
    EXPECT_EQ(dados, codigo + CalculaModulo11(codigo, 9, false));
}
