/*
 * Runs a record search from a SELECT to a text of chosen keys. Execute checks the permission,
 * opens the query, copies its rows into the dialog's own dataset, and turns the chosen rows into
 * Selecionados; BuscaRegistro instead hands the open query and the settings to a front end, which
 * can write them as JSON. Both share sdsAux, so a later Execute may reuse the dataset that
 * BuscaRegistro opened. ChavesSelecao converts between the key text and a list of keys, and
 * TFiltroInativos extends a command so that records marked inactive are left out.
 */
#include "controls/search/uSelRegistro.h"

#include <QSet>
#include <nlohmann/json.hpp>

#include "controls/search/ufrmFindRegistro.h"
#include "core/sql/QORUtilsSQL.h"
#include "core/utils/QORUtilsTexto.h"
#include "platform/data/ClientDataSet.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogService.h"

// Shared by the whole program; the inactive filter looks up this menu's TIPO_TELA to decide
// whether it applies.
int MenuAtual = 0;

void TCamposColumns::Add(const QString& Titulo, int Tamanho, const QString& Mascara) {
    FItens.push_back({Titulo, Tamanho, Mascara, false});
}

void TCamposColumns::Add(const QString& Titulo, int Tamanho, bool CampoChave, const QString& Mascara) {
    FItens.push_back({Titulo, Tamanho, Mascara, CampoChave});
}

namespace ChavesSelecao {

// Each key holds its field values joined by Interno. With "," and ";" the keys 1+2 and 3+4 become
// 1;2,3;4 or, for text keys, '1;2','3;4': one pair of quotes surrounds the whole record. The
// separators must not occur inside a value, or Le will split it there.
QString Monta(const QStringList& chaves, const QString& SeparadorRegistros, const QString& SeparadorCampos,
              bool ChaveTipoString) {
    QStringList partes;
    for (const QString& chave : chaves) {
        const QString texto = QString(chave).replace(Interno, SeparadorCampos);
        partes << (ChaveTipoString ? QLatin1Char('\'') + texto + QLatin1Char('\'') : texto);
    }
    return partes.join(SeparadorRegistros);
}

QStringList Le(const QString& texto, const QString& SeparadorRegistros, const QString& SeparadorCampos,
               bool ChaveTipoString) {
    const QString limpo = texto.trimmed();
    // Splitting an empty text would give one empty key, so no selection has to be caught here.
    if (limpo.isEmpty()) {
        return {};
    }
    QStringList chaves;
    for (QString chave : limpo.split(SeparadorRegistros)) {
        // At most one quote goes from each end, and a missing one is accepted. Keys that are not
        // text are taken exactly as they stand between the separators.
        if (ChaveTipoString) {
            chave = chave.trimmed();
            if (chave.startsWith(QLatin1Char('\''))) {
                chave.remove(0, 1);
            }
            if (chave.endsWith(QLatin1Char('\''))) {
                chave.chop(1);
            }
        }
        chaves << chave.replace(SeparadorCampos, Interno);
    }
    return chaves;
}

}  // namespace ChavesSelecao

// --- inactive-record filter -------------------------------------------------------------------

QString TFiltroInativos::SqlCatalogo(const QString& BancoDados, const QString& tabela) {
    // The query returns a row exactly when the table has the column, so the caller only tests for
    // a row. Aplica passes the name in upper case, which is how Firebird and Oracle keep unquoted
    // names in their catalogs.
    const QString t = QuotedStr(tabela);
    const QString coluna = QStringLiteral("'INATIVO_CONSULTAS'");
    if (BancoDados == QStringLiteral("Firebird") || BancoDados == QStringLiteral("DevartInterBase") ||
        BancoDados == QStringLiteral("INTERBASE")) {
        return QStringLiteral(
                   " select r.rdb$field_name nome_campo    from rdb$relation_fields r       join rdb$fields "
                   "f "
                   "on f.rdb$field_name = r.rdb$field_source       join rdb$types t  on f.rdb$field_type = "
                   "t.rdb$type          where r.rdb$relation_name = ") +
               t + QStringLiteral(" and   t.rdb$field_name = 'RDB$FIELD_TYPE'                     ") +
               QStringLiteral(" and   r.rdb$field_name = ") + coluna;
    }
    if (BancoDados == QStringLiteral("ORACLE") || BancoDados == QStringLiteral("DevartOracle")) {
        return QStringLiteral(
                   " select column_name nome_campo    from user_tab_columns   where table_name =   ") +
               t + QStringLiteral("   and column_name = ") + coluna;
    }
    if (BancoDados == QStringLiteral("MSSQL") || BancoDados == QStringLiteral("SQLSERVER") ||
        BancoDados == QStringLiteral("DevartSQLServer")) {
        return QStringLiteral(
                   " select column_name nome_campo   from INFORMATION_SCHEMA.COLUMNS   where table_name = ") +
               t + QStringLiteral("   and table_schema = 'dbo' ") + QStringLiteral("   and column_name = ") +
               coluna;
    }
    // A database name not listed above gives no query, and Aplica then adds no condition.
    return {};
}

bool TFiltroInativos::VerificaTipoTelaManutencao() const {
    // A caller may supply its own answer, as the lookup edit does to remember it per menu;
    // otherwise the question goes to the database on each call. A menu without a row counts as no.
    if (TelaManutencao) {
        return TelaManutencao();
    }
    QString tipo;
    return Consulta(QStringLiteral(" select TIPO_TELA  from GER_MENU   where MENU = ") + IntToStr(MenuAtual),
                    tipo) &&
           tipo == QStringLiteral("M");
}

QString TFiltroInativos::Aplica(const QString& pCommandText) const {
    if (!VerificaTipoTelaManutencao()) {
        return pCommandText;
    }
    // Everything below is cut from this upper-case text, so the command that comes back is upper
    // case as well.
    const QString U = UpperCase(pCommandText);
    // Both openings end in an open parenthesis, which the condition added later closes.
    const QString inicio =
        Pos(QStringLiteral("WHERE"), U) > 0 ? QStringLiteral(" AND ( ") : QStringLiteral("WHERE (");
    QString filtro = inicio;
    const int w = Pos(QStringLiteral("WHERE"), U);
    const int g = Pos(QStringLiteral("GROUP"), U);
    const int o = Pos(QStringLiteral("ORDER"), U);
    // The last position before the condition part. In "SELECT * FROM CLI C WHERE X=1 ORDER BY Y"
    // WHERE is at 21, so c is 20, the head ends with that blank, the middle is " WHERE X=1 " and
    // the tail starts at ORDER. The blank at c belongs to both head and middle. The filter goes
    // between middle and tail, because conditions must precede GROUP BY and ORDER BY.
    const int c = w > 0 ? w - 1 : g > 0 ? g - 1 : o > 0 ? o - 1 : Length(U) + 1;
    const QString cabeca = Copy(U, 1, c);
    QString meio;
    QString cauda;
    if (g > 0) {
        meio = Copy(U, c, g - c);
        cauda = Copy(U, g);
    } else if (o > 0) {
        meio = Copy(U, c, o - c);
        cauda = Copy(U, o);
    } else {
        meio = Copy(U, c);
    }

    // The FROM list as (table, alias) entries.
    struct TEntrada {
        QString Tabela, Apelido;
    };
    std::vector<TEntrada> entradas;
    const int f = Pos(QStringLiteral("FROM"), U);
    // From just after FROM up to and including c: in the example above 7 characters from position
    // 14, trimmed on the left to "CLI C ".
    QString lista = f > 0 ? TrimLeft(Copy(U, f + 4, c - (f + 4) + 1)) : QString();
    // A LimiteTabelas of 0 reads the whole list. Each pass takes one entry off the front, and the
    // pass that finds no comma empties the list and so ends the loop.
    while ((!Trim(lista).isEmpty() || lista.contains(QLatin1Char(','))) &&
           (LimiteTabelas == 0 || static_cast<int>(entradas.size()) < LimiteTabelas)) {
        const int virgula = Pos(QStringLiteral(","), lista);
        TEntrada e;
        if (virgula > 0) {
            const int branco = Pos(QStringLiteral(" "), lista);
            // A blank before the comma separates table and alias. In "CLIENTE C, CIDADE D" the
            // blank is at 8 and the comma at 10, giving CLIENTE and C; the next pass gets "CIDADE
            // D".
            if (branco > 0 && branco < virgula) {
                e.Tabela = Copy(lista, 1, branco - 1);
                e.Apelido = Trim(Copy(lista, branco, virgula - branco));
            } else {
                e.Tabela = Trim(Copy(lista, 1, virgula - 1));
            }
            QString resto = lista;
            // The list is trimmed on the left, so the first occurrence is the entry's own name at
            // the start. With it gone, a table whose name contains UNION is not mistaken for the
            // keyword.
            Delete(resto, Pos(e.Tabela, resto), Length(e.Tabela));
            resto = TrimLeft(resto);
            const int virgulaResto = Pos(QStringLiteral(","), resto);
            const int uniao = Pos(QStringLiteral("UNION"), UpperCase(resto));
            // A UNION ahead of the next comma ends this FROM list; reading goes on after the FROM
            // of the next SELECT, or stops when there is none.
            if (SegueUnion && uniao > 0 && (virgulaResto == 0 || uniao < virgulaResto)) {
                const int deNovo = PosEx(QStringLiteral("FROM"), UpperCase(resto), uniao);
                lista = deNovo > 0 ? TrimLeft(Copy(resto, deNovo + 4)) : QString();
            } else {
                lista = TrimLeft(Copy(resto, virgulaResto + 1));
            }
        } else {
            const QString aparado = Trim(lista);
            const int branco = Pos(QStringLiteral(" "), aparado);
            if (branco > 0) {
                e.Tabela = Copy(aparado, 1, branco - 1);
                // A JOIN after the last table is not read: its first word is the alias.
                const QString apelido = Trim(Copy(aparado, branco));
                e.Apelido = apelido.section(QLatin1Char(' '), 0, 0);
            } else {
                e.Tabela = aparado;
            }
            lista.clear();
        }
        entradas.push_back(e);
    }

    bool primeira = true;
    for (const TEntrada& e : entradas) {
        const QString tabela = Trim(e.Tabela);
        if (tabela.isEmpty()) {
            continue;
        }
        const QString sql = SqlCatalogo(BancoDados, tabela);
        QString nada;
        // Only tables that really have the column get a condition; naming it for another table
        // would make the command fail.
        if (sql.isEmpty() || !Consulta(sql, nada)) {
            continue;
        }
        // Once a table has an alias, SQL accepts only the alias as a prefix.
        const QString nome = e.Apelido.isEmpty() ? tabela : e.Apelido;
        if (!primeira) {
            filtro += QStringLiteral(" AND ( ");
        }
        // A null mark counts as 'N', so only rows marked 'S' disappear. With two tables this
        // yields one parenthesised condition for each, joined by AND.
        filtro += QStringLiteral("coalesce(") + nome + QStringLiteral(".INATIVO_CONSULTAS,'N') <> 'S') ");
        primeira = false;
    }
    // Both openings are 7 characters long, so a length above 10 means that at least one condition
    // was added.
    if (filtro.size() > 10) {
        return cabeca + meio + filtro + cauda;
    }
    return cabeca + meio + cauda;
}

// --- properties for a front end ----------------------------------------------------------------

namespace {

// No dataset gives null, one without fields gives a list with one empty object, and one without
// rows gives an empty list. The dataset must be open, and its cursor ends up past the last row.
nlohmann::ordered_json DataSetJson(TDataSet* ds) {
    if (!ds) {
        return nullptr;
    }
    auto lista = nlohmann::ordered_json::array();
    if (ds->FieldCount() == 0) {
        lista.push_back(nlohmann::ordered_json::object());
        return lista;
    }
    for (ds->First(); !ds->Eof(); ds->Next()) {
        nlohmann::ordered_json linha = nlohmann::ordered_json::object();
        for (int i = 0; i < ds->FieldCount(); ++i) {
            const TField& campo = ds->Fields(i);
            // Lower case, so the names do not depend on how the database reports its columns.
            const std::string nome = campo.FieldName().toLower().toStdString();
            if (campo.IsNull()) {
                linha[nome] = nullptr;
            } else if (campo.DataType() == ftBoolean) {
                linha[nome] = campo.AsBoolean();
            } else if (IsIntegerType(campo.DataType())) {
                linha[nome] = campo.AsLargeInt();
            } else if (IsFloatType(campo.DataType())) {
                linha[nome] = campo.AsFloat();
            } else {
                // Types without a case of their own, dates among them, go out as text. Line breaks
                // are dropped, not replaced: "a", a break and "b" become "ab".
                linha[nome] =
                    campo.AsString().remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toStdString();
            }
        }
        lista.push_back(linha);
    }
    return lista;
}

// The text NaoGerarJson is a marker that leaves the key out of the object altogether; an empty
// text is still written.
void Texto(nlohmann::ordered_json& json, const char* nome, const QString& valor) {
    if (valor != QStringLiteral("NaoGerarJson")) {
        json[nome] = valor.toStdString();
    }
}

}  // namespace

// Keys appear in the order they are assigned, since ordered_json keeps it. Both dataset pointers
// may be null, but one that is set must still point to a live dataset.
QString TPropriedadesSelResgistro::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["fIndice"] = Indice;
    Texto(json, "fCommandText", CommandText);
    Texto(json, "fSeparadorRegistro", SeparadorRegistros);
    Texto(json, "fCampoChave", CampoChave);
    Texto(json, "fCaption", Caption);
    json["fMultiplaEscolha"] = MultiplaEscolha;
    json["fChaveTipoString"] = ChaveTipoString;
    Texto(json, "fCampoDescricao", CampoDescricao);
    Texto(json, "fSeparadorCampo", SeparadorCampos);
    Texto(json, "fSelecionados", Selecionados);
    json["FTClientDataSet"] = DataSetJson(ListaSelecao);
    json["FListaColunas"] = DataSetJson(ListaColunas);
    return QString::fromStdString(json.dump());
}

// --- the search -------------------------------------------------------------------------------

TSelRegistro::TSelRegistro(QObject* owner) : QObject(owner) {}

TSelRegistro::~TSelRegistro() = default;

void TSelRegistro::SetCampoChave(const QString& valor) {
    FCampoChave = RetiraAcentos(valor);
}

void TSelRegistro::SetCampoDescricao(const QString& valor) {
    FCampoDescricao = RetiraAcentos(valor);
}

void TSelRegistro::SetCamposOrdenacao(const QString& valor) {
    FCamposOrdenacao = RetiraAcentos(valor);
}

// Both searches start here, so a BancoDados set by the caller does not survive; Execute fills it
// again from the connection's driver.
void TSelRegistro::Inicia() {
    Tecnologia = QStringLiteral("CLIENTSERVER");
    BancoDados.clear();
}

bool TSelRegistro::TemPermissao() {
    // Without a function or without a user there is nothing to check, and the search is allowed.
    if (FuncaoPermissao == 0 || Usuario == 0) {
        return true;
    }
    TSQLDataSet consulta;
    consulta.SetSQLConnection(Connection);
    consulta.SetCommandText(QStringLiteral(" select USUARIO from GER_FUNCAO_USUARIO  where  USUARIO = ") +
                            IntToStr(Usuario) + QStringLiteral(" and    FUNCAO =  ") +
                            IntToStr(FuncaoPermissao));
    consulta.Open();
    if (!consulta.IsEmpty()) {
        return true;
    }
    // Pads the number to four digits: 12 is shown as 0012.
    const QString funcao = FormatFloat(QStringLiteral("0000"), FuncaoPermissao);
    TMessageDialogSpec erro;
    erro.Type = mtError;
    erro.Text = Idioma == 2 ? QStringLiteral("Usuario no tiene permiso en la Función [") + funcao +
                                  QStringLiteral("]\nnecesaria para la modificación de este campo.")
                            : QStringLiteral("Usuário não possui permissão na Função [") + funcao +
                                  QStringLiteral("]\nnecessária para alteração deste campo.");
    TDialogService::Instance().ShowMessage(erro);
    // The user has already been told, so Execute just returns false.
    return false;
}

std::unique_ptr<TPropriedadesSelResgistro> TSelRegistro::BuscaRegistro() {
    Inicia();
    sdsAux = std::make_unique<TSQLDataSet>();
    sdsAux->SetSQLConnection(Connection);
    sdsAux->SetCommandText(CommandText);
    sdsAux->Open();
    auto p = std::make_unique<TPropriedadesSelResgistro>();
    p->ChaveTipoString = ChaveTipoString;
    p->CampoChave = FCampoChave;
    p->CampoDescricao = FCampoDescricao;
    p->Caption = Caption;
    p->Indice = Indice;
    p->MultiplaEscolha = MultiplaEscolha;
    p->Selecionados = Selecionados;
    p->SeparadorRegistros = SeparadorRegistros;
    p->SeparadorCampos = SeparadorCampos;
    // The query stays owned by this object. The result's pointer is good only until the next
    // search replaces or closes the dataset or this object is destroyed, so ToJson has to be
    // called before that.
    p->ListaSelecao = sdsAux.get();
    return p;
}

// False means refused or cancelled and leaves Selecionados as it was. True does not promise a
// choice: Selecionados may come back empty.
bool TSelRegistro::Execute(bool pRealizarPesquisa) {
    Inicia();
    if (!TemPermissao()) {
        return false;
    }
    auto dialogo = std::make_unique<TfrmFindRegistro>();
    FDialogo = dialogo.get();
    // Declared after dialogo, so FDialogo is cleared before the dialog itself goes.
    struct TLimpa {
        TSelRegistro& s;
        ~TLimpa() { s.FDialogo = nullptr; }
    } limpa{*this};
    TfrmFindRegistro& dlg = *dialogo;
    dlg.setWindowTitle(Caption);
    dlg.resize(Largura, dlg.height());
    dlg.SelecaoMultipla = MultiplaEscolha;
    dlg.BancoDados = BancoDados;

    const QStringList camposChave =
        FCampoChave.trimmed().isEmpty() ? QStringList() : FCampoChave.trimmed().split(QLatin1Char(';'));

    dlg.SetConexaoInativos(Connection);
    CommandText = dlg.VerificaColunaInativo(CommandText);
    if (BancoDados.isEmpty() && Connection) {
        BancoDados = Connection->DriverName;
    }
    if (BancoDados == QStringLiteral("MSSQL") || BancoDados == QStringLiteral("DevartSQLServer")) {
        CommandText = AdaptaSQLBanco(CommandText, QStringLiteral("SQLSERVER"), 1, false).trimmed();
    }
    // With false, the dataset of an earlier BuscaRegistro or Execute is used again with the
    // command it already has. It may have been closed after an earlier copy, hence the Open below.
    if (pRealizarPesquisa || !sdsAux) {
        sdsAux = std::make_unique<TSQLDataSet>();
        sdsAux->SetSQLConnection(Connection);
        sdsAux->SetCommandText(CommandText);
    }
    if (!sdsAux->Active()) {
        sdsAux->Open();
    }
    TSQLDataSet& busca = *sdsAux;

    dlg.MontaCampos(busca, Columns);
    TClientDataSet& resultado = *dlg.cdsConsRegistro;
    // For a multiple choice, field 0 of the result is the check, so column 2 of the query lands in
    // field 3.
    const int desvio = MultiplaEscolha ? 1 : 0;

    QSet<QString> anteriores;
    for (const QString& chave :
         ChavesSelecao::Le(Selecionados, SeparadorRegistros, SeparadorCampos, ChaveTipoString)) {
        // Lower case here and in the test below, so earlier choices are ticked again whatever
        // their case.
        anteriores.insert(chave.toLower());
    }
    auto chaveDaLinha = [&](bool daBusca) {
        // A single key is read from the query by Indice but from the result by name, so both have
        // to mean the same column for old choices to be ticked. An Indice beyond the last column
        // gives an empty key.
        if (camposChave.size() == 1 || camposChave.isEmpty()) {
            if (daBusca) {
                return Indice < busca.FieldCount() ? busca.Fields(Indice).AsString() : QString();
            }
            return camposChave.isEmpty() ? resultado.Fields(Indice + desvio).AsString()
                                         : resultado.FieldByName(camposChave.first()).AsString();
        }
        QStringList partes;
        for (const QString& nome : camposChave) {
            partes << resultado.FieldByName(nome).AsString();
        }
        // Joined the same way as the keys Le returns, which makes the two comparable.
        return partes.join(ChavesSelecao::Interno);
    };
    resultado.SetLogChanges(false);
    resultado.DisableControls();
    busca.DisableControls();
    for (busca.First(); !busca.Eof(); busca.Next()) {
        resultado.Append();
        for (int i = 0; i < busca.FieldCount(); ++i) {
            resultado.Fields(i + desvio).SetValue(busca.Fields(i).Value());
        }
        if (MultiplaEscolha) {
            // Must follow the copying of the fields: a key of several fields is read from the
            // result row just filled.
            const QString chave = chaveDaLinha(camposChave.size() <= 1);
            resultado.Fields(0).SetAsBoolean(anteriores.contains(chave.toLower()));
        }
        resultado.Post();
    }
    busca.EnableControls();
    resultado.EnableControls();
    // The rows now live in the dialog's dataset, so the query is no longer needed; a later
    // Execute(false) opens it again.
    busca.Close();

    const QString ordem = FCamposOrdenacao.trimmed();
    // Only the first field of the order is tested: for "NOME;CIDADE" it is enough that NOME
    // exists. Otherwise the rows are ordered by the key.
    if (!ordem.isEmpty() && resultado.FindField(ordem.section(QLatin1Char(';'), 0, 0).trimmed())) {
        dlg.CriaIndice(ordem);
    } else {
        dlg.CriaIndice(FCampoChave);
    }
    resultado.First();

    // Checks a code already held in Selecionados without showing the dialog. The comparison is
    // exact and uses the first key field alone. When it is missing, both texts are emptied and the
    // result is still true, so the caller has to look at Selecionados.
    if (SoPesquisa && !MultiplaEscolha && !resultado.IsEmpty()) {
        bool achou = false;
        const QString primeiro = camposChave.isEmpty() ? QString() : camposChave.first();
        for (resultado.First(); !primeiro.isEmpty() && !resultado.Eof(); resultado.Next()) {
            if (resultado.FieldByName(primeiro).AsString() == Selecionados) {
                achou = true;
                // Stopping here keeps the cursor on the matching row, from which the key and the
                // description are then read.
                break;
            }
        }
        if (achou) {
            Selecionados = resultado.FieldByName(primeiro).AsString();
            DescSelecionados =
                FCampoDescricao.isEmpty() ? QString() : resultado.FieldByName(FCampoDescricao).AsString();
        } else {
            Selecionados.clear();
            DescSelecionados.clear();
        }
        dlg.FinalizaSelecao();
        return true;
    }

    if (dlg.Executa() != QDialog::Accepted) {
        dlg.FinalizaSelecao();
        return false;
    }
    QStringList escolhidas;
    if (MultiplaEscolha) {
        // Collecting the keys moves the cursor, so the row the user was on is noted and restored
        // afterwards.
        const int atual = resultado.RecNo();
        for (resultado.First(); !resultado.Eof(); resultado.Next()) {
            if (resultado.Fields(0).AsBoolean()) {
                escolhidas << chaveDaLinha(false);
            }
        }
        // Under this function number, accepting with nothing ticked means every row of the result.
        if (escolhidas.isEmpty() && FuncaoPermissao == 284) {
            for (resultado.First(); !resultado.Eof(); resultado.Next()) {
                escolhidas << chaveDaLinha(false);
            }
        }
        // A result without a current row has no number to go back to.
        if (atual > 0) {
            resultado.SetRecNo(atual);
        }
        // Several records have no single description, so the text is left empty.
        DescSelecionados.clear();
    } else if (!resultado.IsEmpty()) {
        escolhidas << chaveDaLinha(false);
        DescSelecionados =
            FCampoDescricao.isEmpty() ? QString() : resultado.FieldByName(FCampoDescricao).AsString();
    } else {
        DescSelecionados.clear();
    }
    // The same choice is kept in two forms: text keys 7 and 9 with "," give '7','9' here, while
    // ListaSelecionados holds them without quotes and with Interno between fields. No choice gives
    // an empty text.
    Selecionados = ChavesSelecao::Monta(escolhidas, SeparadorRegistros, SeparadorCampos, ChaveTipoString);
    ListaSelecionados = escolhidas;
    // Comes after the last read from the result, as it does on the other ways out.
    dlg.FinalizaSelecao();
    return true;
}
