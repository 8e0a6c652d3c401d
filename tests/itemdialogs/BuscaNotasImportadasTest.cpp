// The search of received documents over rows of FAT_XMLNFE_RECEBIDO: its conditions, the CNPJ
// display, and the file it writes for the chosen document.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ItensNoBanco.h"
#include "controls/edits/DatePicker.h"
#include "itemdialogs/BuscaNotasImportadas.h"
#include "platform/data/ClientDataSet.h"
#include "support/ConexaoDeTeste.h"
#include "support/PrintQString.h"
#include "support/ScriptedDialogs.h"

namespace {

// Both keys have the 44 digits the dialog demands before it names a file. Digits 7 to 20 are the
// emitter's CNPJ, so kChave4 carries 01234567000188 with its leading zero while its row stores 13
// digits.
const char* const kChave1 = "35260312345678000195550010000001231000001234";
const char* const kChave4 = "35260301234567000188550010000004561000004561";

// Fixture whose five documents differ in recipient, imported flag, freight flag, date and key, so
// that a changed search condition shows up as a changed list of sequences.
class BuscaNotas : public ConexaoDeTeste {
protected:
    BuscaNotas() : ConexaoDeTeste(true) {}

    void SetUp() override {
        ConexaoDeTeste::SetUp();
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (901, 'Distribuidora Alfa')"));
        Executa(
            QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (901, '12345678000195')"));
        // This CNPJ is registered with 14 digits, but documents 4 and 5 store 1234567000188
        // without the zero. Finding client 902 from them therefore needs both forms to be matched.
        Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (902, 'Beta Pecas')"));
        Executa(
            QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (902, '01234567000188')"));
        // SEQUENCIA, emitter, recipient, number, date, imported, freight, key.
        Documento(1, "12345678000195", "11222333000181", 123, "05/03/2026", "N", nullptr, kChave1);
        // The one document addressed to another recipient; the default search must leave it out.
        Documento(2, "12345678000195", "99888777000166", 124, "06/03/2026", "N", "S",
                  "35260312345678000195570010000001241000001240");
        // Imported and freight at once: it needs the already-imported box ticked and a type other
        // than 0 to be listed.
        Documento(3, "12345678000195", "11222333000181", 125, "07/03/2026", "S", "S",
                  "35260312345678000195550010000001251000001250");
        // A null imported flag has to count as not imported, just as the null freight flag of
        // document 1 has to count as no freight.
        Documento(4, "1234567000188", "11222333000181", 456, "20/03/2026", nullptr, "N", kChave4);
        // Used as a file name, this key would climb out of the target folder.
        Documento(5, "1234567000188", "11222333000181", 457, "21/03/2026", "N", "N", "../../tmp/fora");
    }
    void Documento(int sequencia, const char* emissor, const char* destinatario, int numero, const char* data,
                   const char* importado, const char* frete, const char* chave) {
        // Quotes a value, or yields a bare NULL for nullptr, so the column gets a real null and
        // not the text 'NULL'. For this reason %7 and %8 stand unquoted in the statement.
        const auto texto = [](const char* valor) {
            return valor ? QStringLiteral("'%1'").arg(QString::fromLatin1(valor)) : QStringLiteral("NULL");
        };
        // The chained calls fill the lowest markers first: %1, then %2 and %3, then %4, then %5 to
        // %9. Reordering them shifts values into the wrong columns. The XML goes into a quoted
        // literal, so it must not contain a single quote.
        Executa(QStringLiteral(
                    "insert into FAT_XMLNFE_RECEBIDO (SEQUENCIA, CNPJ_EMISSOR, CNPJ_DESTINATARIO, "
                    "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, DTA_EMISSAO, VAL_NOTA, CHAVE_NFE, IMPORTADO, "
                    "CONHECIMENTO_FRETE, XML_NOTA) values (%1, %2, %3, %4, '1', TO_DATE('%5', "
                    "'DD/MM/YYYY'), 150.5, '%6', %7, %8, '%9')")
                    .arg(sequencia)
                    .arg(QString::fromLatin1(emissor), QString::fromLatin1(destinatario))
                    .arg(numero)
                    .arg(QString::fromLatin1(data), QString::fromLatin1(chave), texto(importado),
                         texto(frete), Xml()));
    }
    // The accented letters matter: they take two bytes each in UTF-8 and one in Latin-1, so a file
    // written in the wrong encoding differs from the expected bytes.
    static QString Xml() {
        return QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe><ide><natOp>Devolução de "
            "peças</natOp></ide></infNFe></NFe></nfeProc>");
    }
    // The dialog as the import dialog sets it up, shown (offscreen) so that its show handler ran.
    std::unique_ptr<TFrmBuscaNotasImportadas> Dialogo(const QString& pasta) {
        auto busca = std::make_unique<TFrmBuscaNotasImportadas>();
        busca->BancoDados = QStringLiteral("ORACLE");
        busca->DirArquivos = pasta;
        // Given with its mask although the rows hold bare digits, so the search must strip it
        // before comparing.
        busca->CNPJDestinatario = QStringLiteral("11.222.333/0001-81");
        busca->show();
        return busca;
    }
    // Runs the search and returns the sequences found; a missing dataset gives an empty list, the
    // same as no match.
    QList<int> Encontrados(TFrmBuscaNotasImportadas& busca) {
        busca.btnBuscarClick();
        QList<int> sequencias;
        if (TClientDataSet* notas = busca.cdsNotasImportadas.get()) {
            for (notas->First(); !notas->Eof(); notas->Next()) {
                sequencias.append(
                    static_cast<int>(notas->FieldByName(QStringLiteral("SEQUENCIA")).AsInteger()));
            }
        }
        // Sorted so that the comparisons do not depend on the order of the query.
        std::sort(sequencias.begin(), sequencias.end());
        return sequencias;
    }
    // Picks the document of that sequence in the result.
    void Escolhe(TFrmBuscaNotasImportadas& busca, int sequencia) {
        // Both boxes widen the search so that documents for other recipients and imported ones can
        // be picked too.
        busca.chkSelecionarNotasOutrosFornec->setChecked(true);
        busca.ckbNotasJaImportadas->setChecked(true);
        busca.btnBuscarClick();
        // Locate makes the row current, and the selection acts on the current row. A failed
        // assertion leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(busca.cdsNotasImportadas->Locate(QStringLiteral("SEQUENCIA"), sequencia));
        busca.btnSelecionarClick();
    }

    ScriptedDialogs dialogos;
    QTemporaryDir pasta;
};

// One dialog serves all the steps, so criteria add up until btnLimparClick resets them.
TEST_F(BuscaNotas, CriteriaNarrowTheDocumentsOfTheBranch) {
    auto busca = Dialogo(pasta.path());
    // Nothing but the defaults: not yet imported, addressed to the branch, both kinds.
    EXPECT_EQ(Encontrados(*busca), (QList<int>{1, 4, 5}));
    EXPECT_EQ(busca->pgcBusca->currentIndex(), 1);
    busca->ckbNotasJaImportadas->setChecked(true);
    EXPECT_EQ(Encontrados(*busca), (QList<int>{1, 3, 4, 5}));
    // The imported box is still ticked, so document 3 now drops out for its freight flag, while
    // document 1 stays with a null one.
    busca->SetTipo(0);
    EXPECT_EQ(Encontrados(*busca), (QList<int>{1, 4, 5}));
    busca->btnLimparClick();
    EXPECT_EQ(busca->Tipo(), -1);
    // A 13-digit CNPJ is matched as typed with its leading zero.
    busca->edtCNPJ->setText(QStringLiteral("01234567000188"));
    EXPECT_EQ(Encontrados(*busca), (QList<int>{4, 5}));
    // The number is added to the CNPJ still typed above; both must match.
    busca->edtNumeroNota->setValue(456);
    EXPECT_EQ(Encontrados(*busca), QList<int>{4});
    busca->btnLimparClick();
    // A period counts only with both dates.
    busca->edtDataIni->SetText(QStringLiteral("01/03/2026"));
    EXPECT_EQ(Encontrados(*busca), (QList<int>{1, 4, 5}));
    // The last day is included: document 4 of 20/03 is found, document 5 of 21/03 is not.
    busca->edtDataFin->SetText(QStringLiteral("20/03/2026"));
    EXPECT_EQ(Encontrados(*busca), (QList<int>{1, 4}));
    // The period starts after the latest document, 21/03, so the search comes back empty and tells
    // the user.
    busca->edtDataIni->SetText(QStringLiteral("22/03/2026"));
    busca->edtDataFin->SetText(QStringLiteral("31/03/2026"));
    EXPECT_TRUE(Encontrados(*busca).isEmpty());
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("Nenhum registro encontrado para os parâmetros informados!"));
}

TEST_F(BuscaNotas, FreightWithTheAutomaticSettingListsOtherRecipients) {
    Executa(
        QStringLiteral("insert into FAT_PARAMETRO (EMPRESA, REVENDA, CONHECIMENTO_FRETE_AUTOMATICO) values "
                       "(1, 1, 'S')"));
    auto busca = Dialogo(pasta.path());
    EXPECT_FALSE(busca->chkSelecionarNotasOutrosFornec->isVisible());
    busca->SetTipo(1);
    // isVisible() is true only while the window is shown as well, which is why Dialogo calls
    // show().
    EXPECT_TRUE(busca->chkSelecionarNotasOutrosFornec->isVisible());
    EXPECT_TRUE(busca->chkSelecionarNotasOutrosFornec->isChecked());
    // Documents 2 and 3 are freight. Document 3 is already imported, and document 2 gets in
    // through the ticked box despite its other recipient.
    EXPECT_EQ(Encontrados(*busca), QList<int>{2});
    busca->SetTipo(0);
    EXPECT_FALSE(busca->chkSelecionarNotasOutrosFornec->isChecked());
}

TEST_F(BuscaNotas, CnpjIsShownWithItsMaskAndLeadingZero) {
    // Thirteen digits are padded on the left to 01234567000188 before the mask is laid on.
    EXPECT_EQ(TFrmBuscaNotasImportadas::FormataCNPJ(QStringLiteral("1234567000188")),
              QStringLiteral("01.234.567/0001-88"));
    EXPECT_EQ(TFrmBuscaNotasImportadas::FormataCNPJ(QStringLiteral("12345678000195")),
              QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(TFrmBuscaNotasImportadas::RetiraMascaraCNPJ(QStringLiteral("12.345.678/0001-95")),
              QStringLiteral("12345678000195"));
    auto busca = Dialogo(pasta.path());
    // Number 456 belongs to document 4 alone, so it is the current row after the search.
    busca->edtNumeroNota->setValue(456);
    busca->btnBuscarClick();
    EXPECT_EQ(busca->cdsNotasImportadas->FieldByName(QStringLiteral("CNPJ_EMISSOR")).DisplayText(),
              QStringLiteral("01.234.567/0001-88"));
    EXPECT_EQ(busca->cdsNotasImportadas->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
              QStringLiteral("Beta Pecas"));
}

TEST_F(BuscaNotas, ChosenDocumentIsWrittenAsUtf8InTheBranchFolderWithTheEmitter) {
    // Neither of these nested folders exists yet, so the dialog has to create the path.
    const QString pastaRevenda = pasta.filePath(QStringLiteral("revenda/xml"));
    Executa(QStringLiteral("update GER_REVENDA set DIR_ARQUIVOS_XML = '%1'").arg(pastaRevenda));
    // DirArquivos points elsewhere on purpose: the folder set for the branch must win over it.
    auto busca = Dialogo(pasta.filePath(QStringLiteral("sistema")));
    Escolhe(*busca, 4);
    EXPECT_EQ(busca->result(), QDialog::Accepted);
    const QString arquivo =
        pastaRevenda + QLatin1Char('/') + QString::fromLatin1(kChave4) + QStringLiteral("-nfe.xml");
    EXPECT_EQ(busca->CaminhoNotaGravada, arquivo);
    EXPECT_EQ(busca->CodigoClienteEmitente, QStringLiteral("902"));
    QFile gravado(arquivo);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so neither the encoding nor the line ends may change.
    EXPECT_EQ(gravado.readAll(), Xml().toUtf8());
    EXPECT_TRUE(TemDesenho(*busca));
}

TEST_F(BuscaNotas, AKeyThatIsNot44DigitsNamesNoFile) {
    auto busca = Dialogo(pasta.path());
    Escolhe(*busca, 5);
    EXPECT_NE(busca->result(), QDialog::Accepted);
    EXPECT_EQ(
        dialogos.Last().Message.Text,
        QStringLiteral("Chave de acesso inválida: [../../tmp/fora]. A chave da NF-e deve ter 44 dígitos."));
    EXPECT_TRUE(busca->CaminhoNotaGravada.isEmpty());
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(BuscaNotas, AnExistingFileIsReplacedOnlyWhenConfirmed) {
    // The same path the dialog builds for document 1, so the write meets an existing file.
    const QString arquivo = pasta.filePath(QString::fromLatin1(kChave1) + QStringLiteral("-nfe.xml"));
    {
        // The inner block closes the file, and so flushes it, before the dialog looks at it.
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    auto busca = Dialogo(pasta.path());
    // The answer is set beforehand because the question opens inside btnSelecionarClick.
    dialogos.Answer(mrNo);
    Escolhe(*busca, 1);
    EXPECT_EQ(dialogos.Last().Message.Text,
              QStringLiteral("O arquivo [%1] já existe. Deseja substituí-lo?").arg(arquivo));
    EXPECT_NE(busca->result(), QDialog::Accepted);
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("antigo"));
    lido.close();
    dialogos.Answer(mrYes);
    // Refusing left the row selected, so the second click needs no new search.
    busca->btnSelecionarClick();
    EXPECT_EQ(busca->result(), QDialog::Accepted);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), Xml().toUtf8());
    EXPECT_EQ(busca->CodigoClienteEmitente, QStringLiteral("901"));
}

TEST_F(BuscaNotas, AnEmptyFolderSettingIsAnErrorNotTheRoot) {
    // With an empty folder, joining folder, slash and key would give a path in the root, which the
    // last check rules out.
    auto busca = Dialogo(QString());
    EXPECT_TRUE(busca->DirArquivos.isEmpty());
    Escolhe(*busca, 1);
    EXPECT_NE(busca->result(), QDialog::Accepted);
    EXPECT_TRUE(
        dialogos.Last().Message.Text.startsWith(QStringLiteral("Pasta dos arquivos XML não configurada.")));
    EXPECT_FALSE(
        QFile::exists(QStringLiteral("/") + QString::fromLatin1(kChave1) + QStringLiteral("-nfe.xml")));
}

TEST(GravaXmlRecebido, WritesTheEncodingTheDeclarationNames) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nota.xml"));
    // In ISO-8859-1 the letters ç and ã take one byte each, so the file is shorter than its UTF-8
    // form would be.
    const QString latin = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ção</a>");
    GravaXmlRecebido(arquivo, latin);
    QFile lido(arquivo);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), latin.toLatin1());
    lido.close();
    // No declaration means UTF-8. The text is also shorter than the one before it, so leftovers of
    // the old file would show.
    GravaXmlRecebido(arquivo, QStringLiteral("<a>ção</a>"));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QStringLiteral("<a>ção</a>").toUtf8());
}

}  // namespace
