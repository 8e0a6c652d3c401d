// The new stock item over the demo registers: permissions, the stored item and its relation row,
// the mandatory NCM, the group mask, the NCM check and the copy of the NCM's rates.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ItensNoBanco.h"
#include "controls/edits/DBEditNumero.h"
#include "itemdialogs/IncluiItemModal.h"

namespace {

class IncluiItem : public ItensNoBanco {
protected:
    // A new item as the item engine starts it: inserted, with what the XML says; not shown.
    std::unique_ptr<TfrmIncluiItemModal> Novo(const QString& codigo) {
        // The dialog is returned with its dataset still in insert state; the tests then store the
        // row, cancel it or look at its fields.
        auto inclusao = std::make_unique<TfrmIncluiItemModal>();
        TDataSet& item = inclusao->Item();
        item.Insert();
        // Captures the dataset by reference, which is sound because the lambda is used only while
        // the dialog is alive in this method.
        const auto campo = [&item](const char* nome, const QVariant& valor) {
            item.FieldByName(QString::fromLatin1(nome)).SetValue(valor);
        };
        campo("ITEM_ESTOQUE_PUB", codigo);
        campo("DES_ITEM_ESTOQUE", QStringLiteral("JUNTA DO CABECOTE"));
        campo("MARCA", QStringLiteral("QLT"));
        campo("GRUPO", 1);
        campo("POSICAO_FISCAL", QStringLiteral("87083090"));
        campo("PRECO_PUBLICO_ATUAL", 45.5);
        return inclusao;
    }
    QString Campo(TfrmIncluiItemModal& inclusao, const char* nome) {
        return inclusao.Item().FieldByName(QString::fromLatin1(nome)).AsString();
    }
};

// Concede is not called here, so the user holds none of the functions listed in the message.
TEST_F(IncluiItem, UserWithoutAnItemFunctionIsRefusedAndNothingIsStored) {
    auto inclusao = Novo(QStringLiteral("JC-100"));
    inclusao->btnOkClick();
    EXPECT_EQ(
        dialogos.Last().Message.Text,
        QStringLiteral("[Erro 2170] Usuário não possui permissão para alterar/incluir itens do estoque. "
                       "(Funções: 39 ou 47 ou 326 ou 377 ou 518 ou 519)"));
    EXPECT_NE(inclusao->result(), QDialog::Accepted);
    EXPECT_EQ(Conta(QStringLiteral("PEC_ITEM_ESTOQUE where ITEM_ESTOQUE_PUB = 'JC-100'")), 0);
}

TEST_F(IncluiItem, NewItemIsStoredWithItsCodesAndOneRelationRow) {
    // One of the listed functions is enough.
    Concede({519});
    Executa(
        QStringLiteral("update PEC_GRUPO set MASCARA_EDICAO = 'LL-9999' where MARCA = 'QLT' and GRUPO = 1"));
    // Read before the item is stored, since the new item is expected to take exactly this number.
    const QString n = Linhas(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and "
                                            "NUMERADOR = 'ITEM_ESTOQUE'"))
                          .value(0);
    auto inclusao = Novo(QStringLiteral("JC1234"));
    inclusao->sPbTipoIndustrializacao = QStringLiteral("R");
    inclusao->btnOkClick();
    ASSERT_EQ(inclusao->result(), QDialog::Accepted) << Mensagens().join(QLatin1Char('\n')).toStdString();
    // The dialog hands the stored number back to its caller.
    EXPECT_EQ(QString::number(inclusao->ItemEstoqueSelecionado), n);
    // JC1234 is stored as typed in ITEM_ESTOQUE_PUB, while ITEM_EDICAO gets the group's mask. The
    // final R comes from sPbTipoIndustrializacao.
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_ESTOQUE, ITEM_EDICAO, SITUACAO, ACRESCIMO_DESCONTO, "
                                    "COD_SEGMENTO_NCM, TIPO_INDUSTRIALIZACAO from PEC_ITEM_ESTOQUE where "
                                    "ITEM_ESTOQUE_PUB = 'JC1234'")),
              QStringList{n + QStringLiteral("|JC-1234|A|S|1|R")});
    // Comparing the whole list also proves there is a single row. The item is its own public item,
    // so its number appears twice.
    EXPECT_EQ(Linhas(QStringLiteral("select EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE from PEC_ITEM_RELACAO where "
                                    "ITEM_ESTOQUE = ") +
                     n),
              QStringList{QStringLiteral("1|") + n + QLatin1Char('|') + n});
}

// The relation row is written with its columns named, so a relation table that carries one more
// column still gets its row.
TEST_F(IncluiItem, RelationRowIsWrittenByColumnNames) {
    Concede({519});
    // An insert without column names would now supply too few values. With the names given, the
    // added column is left null, which Linhas renders as <null>.
    Executa(QStringLiteral("alter table PEC_ITEM_RELACAO add column OBSERVACAO VARCHAR2(20)"));
    const QString n = Linhas(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = 1 and "
                                            "NUMERADOR = 'ITEM_ESTOQUE'"))
                          .value(0);
    auto inclusao = Novo(QStringLiteral("JC-300"));
    inclusao->btnOkClick();
    ASSERT_EQ(inclusao->result(), QDialog::Accepted) << Mensagens().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Linhas(QStringLiteral("select ITEM_PUBLICO, ITEM_ESTOQUE, OBSERVACAO from PEC_ITEM_RELACAO "
                                    "where ITEM_ESTOQUE = ") +
                     n),
              QStringList{n + QLatin1Char('|') + n + QStringLiteral("|<null>")});
    // The parts module's own relation row, written when the item is stored, names them too.
    EXPECT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 0);
    // Together with the empty error log this catches a failed insert that was reported or logged
    // while the dialog was still accepted.
    EXPECT_TRUE(Mensagens().isEmpty()) << Mensagens().join(QLatin1Char('\n')).toStdString();
}

TEST_F(IncluiItem, PublicCodeIsLaidIntoTheGroupsEditMask) {
    Executa(
        QStringLiteral("update PEC_GRUPO set MASCARA_EDICAO = 'LL-9999' where MARCA = 'QLT' and GRUPO = 1"));
    // The mask's hyphen is inserted after the two letters and unused digit places are dropped:
    // JC12 becomes JC-12, and JC keeps the hyphen as JC-.
    for (const auto& [codigo, editado] :
         {std::pair{"JC1234", "JC-1234"}, std::pair{"JC12", "JC-12"}, std::pair{"JC", "JC-"}}) {
        auto inclusao = Novo(QString::fromLatin1(codigo));
        // Called directly because no widget gains or loses focus in this test.
        inclusao->DBEditNumero2Exit();
        EXPECT_EQ(Campo(*inclusao, "ITEM_EDICAO"), QString::fromLatin1(editado)) << codigo;
        // Ends the pending insert, so each code starts from a fresh item.
        inclusao->Item().Cancel();
    }
}

TEST_F(IncluiItem, MandatoryNcmAndUnregisteredNcmKeepTheDialogOpen) {
    Concede({519});
    Executa(QStringLiteral("update PEC_PARAMETRO set OBRIGAR_NCM = 'S'"));
    auto inclusao = Novo(QStringLiteral("JC-400"));
    // Novo fills in a valid NCM, so it has to be emptied for the mandatory check to fire.
    inclusao->Item().FieldByName(QStringLiteral("POSICAO_FISCAL")).Clear();
    inclusao->show();
    EXPECT_TRUE(inclusao->bPvObrigarNCM);
    inclusao->btnOkClick();
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Obrigatório informar o(s) seguinte(s) campo(s): \nPosição Fiscal (NCM)"));
    // The refused item is still being inserted, so the user can correct it and carry on.
    EXPECT_EQ(inclusao->Item().State(), dsInsert);

    inclusao->edtNCM->setText(QStringLiteral("99999999"));
    // The exit handler returns false for an NCM missing from PEC_CLASS_FISCAL and true for the
    // registered one below.
    EXPECT_FALSE(inclusao->edtNCMExit());
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("NCM não encontrado no cadastro.\nFavor informar um NCM válido."));
    inclusao->edtNCM->setText(QStringLiteral("87083090"));
    EXPECT_TRUE(inclusao->edtNCMExit());
    EXPECT_TRUE(TemDesenho(*inclusao));
    inclusao->hide();
}

TEST_F(IncluiItem, NcmRatesFollowTheOriginAndTheExTariff) {
    // Every rate and base gets its own value, so each result tells which column it was copied
    // from.
    Executa(QStringLiteral(
        "update PEC_CLASS_FISCAL set CODIGO_EXTARIFARIO_1 = 1, PCT_IPI_EXTARIFARIO_1 = 7, "
        "CODIGO_EXTARIFARIO_2 = 2, "
        "PCT_IPI_EXTARIFARIO_2 = 8, BASE_PIS_NAC = 90, BASE_COFINS_NAC = 91, BASE_PIS_IMP = 80, "
        "BASE_COFINS_IMP = 81 where CLASSIFICACAO = '87083090'"));
    struct Caso {
        int origem;  // 0 national, 1 imported
        int exTarifario;
        const char* esperado;  // ALIQUOTA_IPI|BASE_PIS|BASE_COFINS|PCT_PIS_IMPORTA|IPI_VENDA|CEST
    };
    // A nonzero ex-tariff leaves the bases at the preset 10 and 11, even code 5, which matches
    // neither slot and so falls back to IPI 3.25. Code 2 gives a national item the 8 of its slot,
    // but an imported one keeps 5. With code 0 the bases follow the origin: 90 and 91, or 80 and
    // 81.
    const Caso casos[] = {
        {0, 2, "8|10|11|0|N|106300"},   {0, 0, "3.25|90|91|0|N|106300"}, {0, 5, "3.25|10|11|0|N|106300"},
        {1, 0, "5|80|81|2.3|S|106300"}, {1, 2, "5|10|11|2.3|S|106300"},
    };
    for (const Caso& caso : casos) {
        auto inclusao = Novo(QStringLiteral("JC-500"));
        TDataSet& item = inclusao->Item();
        item.FieldByName(QStringLiteral("COD_SEGMENTO_NCM")).SetAsString(QStringLiteral("1"));
        item.FieldByName(QStringLiteral("CODIGO_EXTARIFARIO")).SetAsInteger(caso.exTarifario);
        // Marker values that differ from all four bases set above, so a base that was not copied
        // can be told apart.
        item.FieldByName(QStringLiteral("BASE_PIS")).SetAsFloat(10);
        item.FieldByName(QStringLiteral("BASE_COFINS")).SetAsFloat(11);
        // The button's id is the origin. click() also emits clicked, which setChecked() would not.
        inclusao->rgpOrigemPeca->button(caso.origem)->click();
        inclusao->edtNCM->setText(QStringLiteral("87083090"));
        inclusao->btnAtualizarClick();
        QStringList valores;
        for (const char* nome : {"ALIQUOTA_IPI", "BASE_PIS", "BASE_COFINS", "PCT_PIS_IMPORTA"}) {
            // QString::number drops trailing zeros, hence 8 and 3.25 in the expected text.
            valores.append(QString::number(item.FieldByName(QString::fromLatin1(nome)).AsFloat()));
        }
        valores.append(Campo(*inclusao, "IPI_VENDA"));
        valores.append(Campo(*inclusao, "CEST"));
        EXPECT_EQ(valores.join(QLatin1Char('|')), QString::fromLatin1(caso.esperado))
            << caso.origem << " " << caso.exTarifario;
        EXPECT_EQ(Campo(*inclusao, "ORIGEM_PECA"),
                  caso.origem == 1 ? QStringLiteral("I") : QStringLiteral("N"));
        // Each case builds its own item, and none of them is stored.
        item.Cancel();
    }
}

TEST_F(IncluiItem, CancelAsksAndUndoesTheInsertOnlyOnYes) {
    auto inclusao = Novo(QStringLiteral("JC-600"));
    // Each answer must be set before the click, as the question opens inside btnCancelarClick.
    dialogos.Answer(mrNo);
    inclusao->btnCancelarClick();
    EXPECT_EQ(inclusao->Item().State(), dsInsert);
    dialogos.Answer(mrYes);
    inclusao->btnCancelarClick();
    // The return to browse state shows that the insert was undone; result() alone would not, since
    // a new dialog also starts at Rejected.
    EXPECT_EQ(inclusao->Item().State(), dsBrowse);
    EXPECT_EQ(inclusao->result(), QDialog::Rejected);
    EXPECT_TRUE(dialogos.Last().Message.Text.startsWith(
        QStringLiteral("Impossível continuar sem que todos os itens do XML sejam importados")));
}

}  // namespace
