/*
 * Pairs the item codes of a supplier's XML with the program's stock items, and writes the carrier
 * and freight data of a pre-invoice. The pairing lives in an in-memory list with one row per XML
 * code: it is filled from the invoice and the stock register, overlaid with the substitutions
 * saved for the supplier, optionally shown for changes and then saved to PEC_ITEM_FORNECEDOR.
 * ItemMapeado reads the finished list by XML code, so it finds a row only for a code formed as
 * CodigoXMLDoItem forms it. The pre-invoice part is separate and shares only the options.
 */
#include "import/uImportaItemMapeamento.h"

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemXML.h"
#include "import/uImportaNFeAuxiliares.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/TextUtils.h"

namespace {

// Gives 0 for a text that is blank, not a plain whole number or too large for an int. Leading
// zeros are lost ("01012100" becomes 1012100) and a dotted code such as "0101.21.00" becomes 0.
int Inteiro(const QString& texto) {
    bool ok = false;
    const int valor = Trim(texto).toInt(&ok);
    return ok ? valor : 0;
}

// The register's CEST, NCM, EX TIPI and description of a stock item into the list's row.
void CopiaCadastro(TClientDataSet& lista, const QVariantList& item) {
    // The columns are read by position, in the order ColunasCadastro lists them. The list must
    // already be in Append or Edit, and the caller posts the row.
    lista.FieldByName(QStringLiteral("NCM_CAD")).SetAsInteger(Inteiro(item[0].toString()));
    lista.FieldByName(QStringLiteral("CEST_CAD")).SetAsInteger(Inteiro(item[1].toString()));
    lista.FieldByName(QStringLiteral("EXTIPI_CAD")).SetAsInteger(Inteiro(item[2].toString()));
    lista.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).SetAsString(item[3].toString());
}

// The order is a contract: CopiaCadastro reads positions 0 to 3, and the substitution step takes
// the public code from position 4. Add new columns at the end.
const QString ColunasCadastro = QStringLiteral(
    "POSICAO_FISCAL, CEST, CODIGO_EXTARIFARIO, DES_ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_ESTOQUE");

}  // namespace

// The code that identifies an item in the list. With MostrarParametrosTirvane off it is cProd
// whatever the option says; with it on, rdgTagItemXML 0 takes cProd, 1 takes the code extracted
// from the description, and another value gives an empty text.
QString CodigoXMLDoItem(const TOpcoesItemXML& opcoes, const TProduto& item) {
    if (!Aplicacao->MostrarParametrosTirvane) {
        return item.cProd;
    }
    if (opcoes.rdgTagItemXML == 0) {
        return item.cProd;
    }
    return opcoes.rdgTagItemXML == 1 ? ImportaNFe::ExtraiCodigoDescricao(item.xProd) : QString();
}

// The caller owns the list. ITEM_ESTOQUE is a text here because it holds the item's public code
// (ITEM_ESTOQUE_PUB in the register), not the internal number that the tables call ITEM_ESTOQUE.
std::unique_ptr<TClientDataSet> CriaListaItensXML() {
    auto lista = std::make_unique<TClientDataSet>();
    const struct {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"ORDEM", ftInteger, 0},
        {"NUMERONF_XML", ftString, 50},
        {"ITEM_ESTOQUE_XML", ftString, 40},
        {"DES_ITEM_ESTOQUE_XML", ftString, 500},
        {"ITEM_ESTOQUE", ftString, 40},
        {"DES_ITEM_ESTOQUE", ftString, 500},
        {"CEST_XML", ftInteger, 0},
        {"NCM_XML", ftInteger, 0},
        {"EXTIPI_XML", ftInteger, 0},
        {"CEST_CAD", ftInteger, 0},
        {"NCM_CAD", ftInteger, 0},
        {"EXTIPI_CAD", ftInteger, 0},
        {"SUBSTITUIR_ITEM_CADASTRADO", ftString, 1},
        {"TEM_PEC_ITEM_FORNECEDOR", ftString, 1},
    };
    for (const auto& campo : campos) {
        lista->FieldDefs.Add(QString::fromLatin1(campo.nome), campo.tipo, campo.tamanho);
    }
    // The XML code is the primary key, so a code may appear once; the filling step looks for it
    // before appending. The list is also sorted by it, so a walk goes by code and not by ORDEM.
    lista->IndexDefs.Add(QStringLiteral("IDX_ITEM_XML"), QStringLiteral("ITEM_ESTOQUE_XML"), ixPrimary);
    lista->SetIndexFieldNames(QStringLiteral("ITEM_ESTOQUE_XML"));
    lista->CreateDataSet();
    return lista;
}

// Locate moves the list's cursor to the row found, so do not call this inside a walk over the same
// list. When the list is closed or has no such code, the result is returned as constructed.
TMapeamentoItem ItemMapeado(TClientDataSet& cdsitemseleciona, const QString& codigoXML) {
    TMapeamentoItem mapeado;
    if (cdsitemseleciona.Active() && cdsitemseleciona.Locate(QStringLiteral("ITEM_ESTOQUE_XML"), codigoXML)) {
        mapeado.Encontrado = true;
        mapeado.ItemEstoque = cdsitemseleciona.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString();
        mapeado.TemItemFornecedor =
            cdsitemseleciona.FieldByName(QStringLiteral("TEM_PEC_ITEM_FORNECEDOR")).AsString() ==
            QLatin1String("S");
    }
    return mapeado;
}

// Runs in up to three steps: fill the list, unless it already holds this invoice; apply the
// supplier's saved substitutions; then, without automatic confirmation, show the list and save its
// pairs. The list must exist and be open.
void AtualizaItensConformeXML(TOpcoesItemXML& opcoes, const TOpcoesMapeamento& mapeamento,
                              TNotaFiscalEletronica& Nota) {
    TClientDataSet& lista = *opcoes.cdsitemseleciona;
    // A supplier code that is no number becomes 0, and the reads and writes below then use
    // supplier 0.
    const int fornecedor = StrToIntDef(Trim(opcoes.CodFornecedor), 0);
    const TListaLinhas substituicoes =
        LinhasDe(QStringLiteral("select ITEM_ESTOQUE, ITEM_XML_FORNECEDOR, SUBSTITUIR_ITEM_CADASTRADO from "
                                "PEC_ITEM_FORNECEDOR where EMPRESA = :E and FORNECEDOR = :F"),
                 {{"E", Aplicacao->Empresa}, {"F", fornecedor}});
    // Returns a pointer into substituicoes, which stays unchanged until the method ends, or null
    // when the code has no saved row. If several rows carry the code, the first one read is taken.
    auto substituicaoDe = [&substituicoes](const QString& codigoXML) -> const QVariantList* {
        for (const QVariantList& linha : substituicoes) {
            if (linha[1].toString() == codigoXML) {
                return &linha;
            }
        }
        return nullptr;
    };

    // Identifies the invoice the list was filled for, as number and series: number 1234 of series
    // "1" gives "1234-1". A pre-invoice uses its own number and series instead of the XML's.
    const QString chave =
        opcoes.bPbGerarPreNota
            ? IntToStr(opcoes.iPvNumeroPreNF) + QStringLiteral("-") + opcoes.sPvSeriePreNF
            : IntToStr(static_cast<qint64>(Nota.Identificacao->nNF)) + QStringLiteral("-") + opcoes.sPbSerie;
    lista.First();
    // Looking at the first row is enough, since each row gets the same key. A list already filled
    // for this invoice is kept, so changes made to its rows are not lost when the method runs
    // again.
    if (lista.IsEmpty() || lista.FieldByName(QStringLiteral("NUMERONF_XML")).AsString() != chave) {
        lista.EmptyDataSet();
        for (std::size_t i = 0; i < Nota.Produtos.size(); ++i) {
            const TProduto& item = *Nota.Produtos[i];
            const QString codigoXML = CodigoXMLDoItem(opcoes, item);
            // A code repeated in the invoice keeps the row of its first occurrence. ORDEM is the
            // zero-based position in Produtos, so items A, A, B give rows with ORDEM 0 and 2.
            if (lista.Locate(QStringLiteral("ITEM_ESTOQUE_XML"), codigoXML)) {
                continue;
            }
            // Only the search code is put in upper case or cleaned; ITEM_ESTOQUE_XML keeps the
            // code as CodigoXMLDoItem gave it, because later look-ups use that form.
            const QString base = Aplicacao->MostrarParametrosTirvane ? codigoXML : UpperCase(item.cProd);
            const QString codigo = LimpaCodigoItem(opcoes, base, true);
            const QVariantList cadastro =
                LinhaDe(QStringLiteral("select ") + ColunasCadastro +
                            QStringLiteral(" from PEC_ITEM_ESTOQUE where EMPRESA = :E and "
                                           "ITEM_ESTOQUE_PUB = :C"),
                        {{"E", Aplicacao->Empresa}, {"C", codigo}});
            lista.Append();
            lista.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(static_cast<int>(i));
            lista.FieldByName(QStringLiteral("NUMERONF_XML")).SetAsString(chave);
            lista.FieldByName(QStringLiteral("ITEM_ESTOQUE_XML")).SetAsString(codigoXML);
            lista.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE_XML")).SetAsString(item.xProd);
            // Stored even when the register has no such item. In that case DES_ITEM_ESTOQUE stays
            // blank, which is how the saving step recognises an unmatched row.
            lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsString(codigo);
            lista.FieldByName(QStringLiteral("CEST_XML")).SetAsInteger(Inteiro(item.CEST));
            lista.FieldByName(QStringLiteral("NCM_XML")).SetAsInteger(Inteiro(item.NCM));
            lista.FieldByName(QStringLiteral("EXTIPI_XML")).SetAsInteger(Inteiro(item.EXTIPI));
            if (!cadastro.isEmpty()) {
                CopiaCadastro(lista, cadastro);
            }
            lista.FieldByName(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO")).SetAsString(QStringLiteral("N"));
            lista.Post();
        }
    }

    if (!substituicoes.empty()) {
        // Also runs over a list kept from an earlier call. Editing during the walk does not
        // disturb it, because the index field ITEM_ESTOQUE_XML is not changed and the row keeps
        // its place.
        for (lista.First(); !lista.Eof(); lista.Next()) {
            const QVariantList* salva =
                substituicaoDe(lista.FieldByName(QStringLiteral("ITEM_ESTOQUE_XML")).AsString());
            // A saved row with another value than "S" ties the code to an item but does not
            // replace the one found by public code.
            if (!salva || salva->at(2).toString() != QLatin1String("S")) {
                continue;
            }
            // Searched by internal number, which is what PEC_ITEM_FORNECEDOR stores; the public
            // code for the list then comes from the row read.
            const QVariantList cadastro =
                LinhaDe(QStringLiteral("select ") + ColunasCadastro +
                            QStringLiteral(" from PEC_ITEM_ESTOQUE where EMPRESA = :E and "
                                           "ITEM_ESTOQUE = :I"),
                        {{"E", Aplicacao->Empresa}, {"I", salva->at(0).toInt()}});
            // The saved item is no longer in the register: the row keeps what the filling step
            // gave it.
            if (cadastro.isEmpty()) {
                continue;
            }
            lista.Edit();
            lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsString(cadastro[4].toString());
            CopiaCadastro(lista, cadastro);
            lista.FieldByName(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO")).SetAsString(QStringLiteral("S"));
            // Set only under automatic confirmation; ItemMapeado reports it as TemItemFornecedor.
            if (mapeamento.bPvSubtItensComConfirmacaoAutomatica) {
                lista.FieldByName(QStringLiteral("TEM_PEC_ITEM_FORNECEDOR")).SetAsString(QStringLiteral("S"));
            }
            lista.Post();
        }
    }

    // Under automatic confirmation nothing is shown and PEC_ITEM_FORNECEDOR is not written: the
    // saved substitutions are used as they are.
    if (!mapeamento.bPvSubtItensComConfirmacaoAutomatica) {
        // Without a function to show the list, its rows are saved as they stand. With one, they
        // are read after it returns, so its changes to the list are what is saved.
        if (mapeamento.MostraMapeamento) {
            mapeamento.MostraMapeamento(lista);
        }
        for (lista.First(); !lista.Eof(); lista.Next()) {
            const bool substituir =
                lista.FieldByName(QStringLiteral("SUBSTITUIR_ITEM_CADASTRADO")).AsString() ==
                QLatin1String("S");
            // No description and no substitution asked for means that no stock item was found or
            // chosen, so there is no pair to save.
            if (Trim(lista.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).AsString()).isEmpty() &&
                !substituir) {
                continue;
            }
            // A row whose public code matches no stock item has nothing to tie the XML code to.
            const QVariantList item =
                LinhaDe(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = :E and "
                                       "ITEM_ESTOQUE_PUB = :C"),
                        {{"E", Aplicacao->Empresa},
                         {"C", lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsString()}});
            if (item.isEmpty()) {
                continue;
            }
            const int itemEstoque = item[0].toInt();
            const QString codigoXML = lista.FieldByName(QStringLiteral("ITEM_ESTOQUE_XML")).AsString();
            // Takes the XML code away from the supplier's other items before tying it to this one.
            // Otherwise two rows could carry the code, and substituicaoDe would return whichever
            // was read first.
            Executa(QStringLiteral(
                        "update PEC_ITEM_FORNECEDOR set ITEM_XML_FORNECEDOR = '' where EMPRESA = :E and "
                        "FORNECEDOR = :F and ITEM_XML_FORNECEDOR = :X and ITEM_ESTOQUE <> :I"),
                    {{"E", Aplicacao->Empresa}, {"F", fornecedor}, {"X", codigoXML}, {"I", itemEstoque}});
            // One list serves both the update and the insert below, as both use the same five
            // names.
            const TLista valores{{"E", Aplicacao->Empresa},
                                 {"F", fornecedor},
                                 {"I", itemEstoque},
                                 {"X", codigoXML},
                                 {"S", substituir ? QStringLiteral("S") : QStringLiteral("N")}};
            // Update first, insert when it reports 0 rows: an item the supplier already has keeps
            // its single row and just gets the new code and flag.
            if (Executa(QStringLiteral(
                            "update PEC_ITEM_FORNECEDOR set ITEM_XML_FORNECEDOR = :X, "
                            "SUBSTITUIR_ITEM_CADASTRADO = :S where EMPRESA = :E and FORNECEDOR = :F and "
                            "ITEM_ESTOQUE = :I"),
                        valores) == 0) {
                Executa(QStringLiteral(
                            "insert into PEC_ITEM_FORNECEDOR (EMPRESA, FORNECEDOR, ITEM_ESTOQUE, "
                            "ITEM_XML_FORNECEDOR, SUBSTITUIR_ITEM_CADASTRADO) values (:E, :F, :I, :X, :S)"),
                        valores);
            }
        }
    }
    // Leaves the cursor on the first row for whoever uses the list next.
    lista.First();
}

// Own transport has letters of its own, F and G, apart from E and D for freight charged to the
// issuer or the recipient.
QString RetornaFretePorConta(TModalidadeFrete modalidade) {
    switch (modalidade) {
        case pcEmitente:
            return QStringLiteral("E");
        case pcDestinatario:
            return QStringLiteral("D");
        case pcTerceito:
            return QStringLiteral("T");
        case pcProprioRemetente:
            return QStringLiteral("F");
        case pcProprioDestinataio:
            return QStringLiteral("G");
        case pcSemFrete:
            return QStringLiteral("S");
    }
    // A value outside the listed ones counts as no freight. With no default label in the switch, a
    // compiler can warn when the enumeration gains a value.
    return QStringLiteral("S");
}

// Returns false on a failure and drops its cause. It neither starts, commits nor rolls back a
// transaction, so rows inserted before the failure are left for the caller to keep or undo.
bool GravaDadosPreNota(const TOpcoesItemXML& opcoes, TNotaFiscalEletronica& Nota, int ViaTransporte) {
    try {
        const TFrete& frete = *Nota.Frete;
        // The carrier is recognised by its CNPJ or CPF alone; one already registered is used as it
        // is, and its data is not updated from the XML.
        const QVariantList existente =
            LinhaDe(QStringLiteral("select CLIENTE from FAT_PESSOA_JURIDICA where CGC = :C"),
                    {{"C", frete.CNPFCPF()}});
        qint64 transportador = 0;
        if (!existente.isEmpty()) {
            transportador = existente[0].toLongLong();
        } else {
            // The register's own counter numbers the carrier, inside the invoice's transaction.
            transportador = dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, Aplicacao->Empresa,
                                                            Aplicacao->Revenda, QStringLiteral("FAT_CLIENTE"),
                                                            QStringLiteral("CLIENTE"), 1);
            Executa(QStringLiteral(
                        "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, INSCRICAO_ESTADUAL, CONTADOR, "
                        "DTA_FUNDACAO, BC_REDUZ, INCIDE_PIS_ST, INCIDE_COFINS_ST, INCIDE_CSLL, "
                        "EH_ORGAO_PUBLICO, CALCULA_PCC_PECAS, CALCULA_PCC_VEICULOS, "
                        "PRESTADOR_CAD_PREF_GOIANIA, INDICADOR_INSCRICAO_ESTADUAL) values (:CLI, :CGC, :IE, "
                        ":CONT, SYSDATE, 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 1)"),
                    {{"CLI", transportador},
                     {"CGC", frete.CNPFCPF()},
                     {"IE", frete.IE.Value()},
                     {"CONT", opcoes.iPvContadorPreNF}});
        }
        // The pre-invoice number is stored as CONTATO, and ORIGEM 'P' sets these rows apart from
        // others with the same number.
        const TLista chave{
            {"E", Aplicacao->Empresa}, {"R", Aplicacao->Revenda}, {"C", opcoes.iPvNumeroPreNF}};
        // A row already there is left untouched, so calling again neither duplicates nor refreshes
        // the freight data and still returns true.
        if (LinhaDe(QStringLiteral(
                        "select CONTATO from FAT_DADO_ADICIONAL where EMPRESA = :E and REVENDA = :R and "
                        "CONTATO = :C and ORIGEM = 'P'"),
                    chave)
                .isEmpty()) {
            Executa(QStringLiteral(
                        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, TRANSPORTADOR, "
                        "FRETE_POR_CONTA, VIA_TRANSPORTE, PESO_BRUTO, PESO_LIQUIDO, QTD_VOLUMES, "
                        "ESPECIE_VOLUME, OBSERVACAO_CAPA_NOTA, INDICADOR_PRESENCA, CONSUMIDOR_FINAL) values "
                        "(:E, :R, :C, 'P', :T, :FPC, :VIA, :PB, :PL, :QV, :ESP, :OBS, 1, 'N')"),
                    {{"E", Aplicacao->Empresa},
                     {"R", Aplicacao->Revenda},
                     {"C", opcoes.iPvNumeroPreNF},
                     {"T", transportador},
                     {"FPC", RetornaFretePorConta(frete.modFrete)},
                     {"VIA", ViaTransporte},
                     {"PB", frete.pesoB},
                     {"PL", frete.pesoL},
                     {"QV", frete.qVol},
                     {"ESP", frete.esp},
                     {"OBS", Nota.infCpl.Value()}});
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
