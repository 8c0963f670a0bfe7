/*
 * Checks how a service's SOAP reply is taken apart and how its texts are treated afterwards. The
 * tests wrap an answer with soap12(), sometimes passing it through escaped() first, and give it to
 * ExtrairElementoXml with the element's name, the child it must hold and the service's namespace.
 * What comes out is compared byte by byte or, through valueOf, by the value a parser reads; for a
 * doubtful reply there must be no result at all. The remaining tests cover the request envelope,
 * the decoding of entities, the folding of texts and the reason of a SOAP fault. The tests share
 * only constants and can run in any order.
 */
#include "support/TestEnv.h"
#include "transmission/soap/EnvelopeSoap.h"
#include "transmission/soap/RespostaSoap.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QByteArray Nfe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray Soap12 = "http://www.w3.org/2003/05/soap-envelope";
// The service namespaces are QString because ExtrairElementoXml takes them so; rows that put one
// into a document convert it with toUtf8().
const QString Status = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
const QString Autorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
// Declares its own default namespace and has no blanks between tags. It can therefore be cut out
// of a reply unchanged and compared byte by byte.
const QByteArray StatusOk =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
    "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>";

// The result wrapper always has the status service's namespace, so rows for another service or for
// a bad wrapper must build the envelope themselves. The XML declaration in front is 38 bytes long,
// which the DOCTYPE row relies on.
QByteArray soap12(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + Soap12 +
           "\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
           body + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

QByteArray escaped(QByteArray xml)
{
    // The ampersand has to go first. Done last, it would hit the entities just written and turn
    // "<" into "&amp;lt;". The parameter is a copy, so the caller's text stays as it was.
    return xml.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
}

// The text of the first element `name` of a document, as a parser reads it.
QString valueOf(const QByteArray &xml, const QString &name)
{
    // Compares local names, so "n:cStat" is found as "cStat", at any depth, and the first one in
    // the document wins. The loop also ends on a parse error, so a broken document gives
    // "<absent>" unless the element came before the break.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            return r.readElementText();
    return "<absent>";
}

} // namespace

class TestRespostaSoap : public QObject {
    Q_OBJECT
private slots:
    void envelopeIsExact()
    {
        const QByteArray msg = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
                               "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
        // Compared as a whole, with the order of the attributes and the absence of blanks. The
        // message goes in untouched and without an XML declaration of its own, which would not be
        // allowed in the middle of a document.
        QCOMPARE(MontarEnvelopeSoap("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4", msg),
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                 "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                 "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
                 "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
                     msg + "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    }

    // Found: the exact bytes of the element when it stands on its own.
    void extractsVerbatim_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("SOAP 1.2") << soap12(StatusOk);
        // Only the envelope's namespace differs from SOAP 1.2; the older one has to be accepted as
        // well.
        QTest::newRow("SOAP 1.1 envelope")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><nfeResultMsg "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" +
                   StatusOk + "</nfeResultMsg></soap:Body></soap:Envelope>";
        // Here the answer stands directly in the Body, without a result wrapper, and the blanks
        // around it must not end up in the result.
        QTest::newRow("prefixed envelope with header and blanks")
            << "<?xml version=\"1.0\"?>\r\n<env:Envelope xmlns:env=\"" + Soap12 +
                   "\">\r\n  <env:Header/>\r\n"
                   "  <env:Body>\r\n    " +
                   StatusOk + "\r\n  </env:Body>\r\n</env:Envelope>\r\n";
        // The three bytes of the mark stand before the XML declaration and must not hinder the
        // reading.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + soap12(StatusOk);
        // The wanted name is the beginning of this longer one and also its text, so a plain search
        // for the characters would stop at the wrong place.
        QTest::newRow("a longer name comes first")
            << soap12("<retConsStatServX xmlns=\"urn:x\">retConsStatServ</retConsStatServX>" + StatusOk);
        QTest::newRow("name in a comment and a text first")
            << soap12("<!-- retConsStatServ --><info>see retConsStatServ below</info>" + StatusOk);
    }
    void extractsVerbatim()
    {
        QFETCH(QByteArray, response);
        // The empty third argument asks for no particular child; the last one is the namespace a
        // result wrapper must have.
        const std::optional<QByteArray> e = ExtrairElementoXml(response, "retConsStatServ", "", Status);
        QVERIFY(e);
        QCOMPARE(*e, StatusOk);
    }

    void legitimateEntitiesSurvive()
    {
        const QByteArray answer = "<retConsStatServ xmlns=\"" + Nfe +
                                  "\" versao=\"4.00\"><cStat>999</cStat>"
                                  "<xMotivo>Rejeicao: A &amp; B &lt;x&gt; &amp;lt;</xMotivo></retConsStatServ>";
        const std::optional<QByteArray> e = ExtrairElementoXml(soap12(answer), "retConsStatServ", "", Status);
        QVERIFY(e);
        QCOMPARE(*e, answer);
        // The parser resolves one level only: "&amp;" gives "&", and "&amp;lt;" gives the text
        // "&lt;". Had the extraction decoded the answer as well, a "<" would stand at the end.
        QCOMPARE(valueOf(*e, "xMotivo"), "Rejeicao: A & B <x> &lt;");
    }

    // Written out again, in its own default namespace, when it did not stand on its own.
    void rewritesPrefixedAnswers_data()
    {
        QTest::addColumn<QByteArray>("response");
        // The element carries its own declaration, yet is still rewritten without the prefix, so
        // that all callers get the same form.
        QTest::newRow("prefix declared on the answer")
            << soap12("<ns2:retConsStatServ xmlns:ns2=\"" + Nfe +
                      "\" versao=\"4.00\"><ns2:cStat>107</ns2:cStat>"
                      "<ns2:xMotivo>Servico em Operacao</ns2:xMotivo></ns2:retConsStatServ>");
        // The declaration of n lies outside the element. Cut out as it stands, the prefix would be
        // unbound, so the namespace has to be carried over into the result.
        QTest::newRow("prefix declared on the envelope")
            << "<S:Envelope xmlns:S=\"" + Soap12 + "\" xmlns:n=\"" + Nfe +
                   "\"><S:Body><n:retConsStatServ "
                   "versao=\"4.00\"><n:cStat>107</n:cStat><n:xMotivo>Servico em "
                   "Operacao</n:xMotivo></n:retConsStatServ>"
                   "</S:Body></S:Envelope>";
        QTest::newRow("prefix declared on the result wrapper")
            << "<S:Envelope xmlns:S=\"" + Soap12 + "\"><S:Body><nfeResultMsg xmlns=\"" + Status.toUtf8() +
                   "\" xmlns:n=\"" + Nfe +
                   "\"><n:retConsStatServ versao=\"4.00\"><n:cStat>107</n:cStat>"
                   "<n:xMotivo>Servico em "
                   "Operacao</n:xMotivo></n:retConsStatServ></nfeResultMsg></S:Body></S:Envelope>";
    }
    void rewritesPrefixedAnswers()
    {
        QFETCH(QByteArray, response);
        const std::optional<QByteArray> e = ExtrairElementoXml(response, "retConsStatServ", "", Status);
        QVERIFY(e);
        // The namespace must come first as the default one, followed by the attribute the answer
        // had.
        QVERIFY2(e->startsWith("<retConsStatServ xmlns=\"" + Nfe + "\" versao=\"4.00\">"), e->constData());
        QCOMPARE(valueOf(*e, "cStat"), "107");
        QXmlStreamReader r(*e);
        r.readNextStartElement();
        QCOMPARE(r.namespaceUri().toString(), QString::fromLatin1(Nfe));
        // Reads to the end because an unbound prefix or a wrong end tag further in shows up only
        // when the reader gets there.
        while (!r.atEnd())
            r.readNext();
        QVERIFY(!r.hasError());
    }

    void blankInTheEndTag()
    {
        QByteArray answer = StatusOk;
        // XML allows a blank before the ">" of an end tag. The element has to be found all the
        // same and returned with the blank, as received.
        answer.replace("</retConsStatServ>", "</retConsStatServ >");
        const std::optional<QByteArray> e = ExtrairElementoXml(soap12(answer), "retConsStatServ", "", Status);
        QVERIFY(e);
        QCOMPARE(*e, answer);
    }

    void escapedAnswerIsDecodedOnce()
    {
        const QByteArray answer = "<retConsStatServ xmlns=\"" + Nfe +
                                  "\" versao=\"4.00\"><cStat>107</cStat>"
                                  "<xMotivo>Servi&ccedil;o A &amp; B &amp;lt;</xMotivo></retConsStatServ>";
        // The whole answer sits in the wrapper as text. Undoing one level turns "&amp;ccedil;"
        // into "&ccedil;", which XML itself doesn't know and which must become "ç" before a parser
        // can read the result. "&amp;lt;" keeps its own level and is read as "&lt;".
        const std::optional<QByteArray> e = ExtrairElementoXml(soap12(escaped(answer)), "retConsStatServ", "", Status);
        QVERIFY(e);
        QVERIFY2(e->startsWith("<retConsStatServ xmlns=\"" + Nfe + "\""), e->constData());
        QCOMPARE(valueOf(*e, "cStat"), "107");
        QCOMPARE(valueOf(*e, "xMotivo"), QStringLiteral("Serviço A & B &lt;"));
    }

    // An escaped answer may bring its own XML declaration, with line breaks around it.
    void escapedAnswerWithItsDeclaration_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        QTest::newRow("declaration first") << decl + StatusOk;
        // Once decoded, the declaration is no longer at the very start, where alone XML allows it,
        // so the blanks in front have to be dealt with too.
        QTest::newRow("line break before the declaration") << "\r\n" + decl + StatusOk + "\r\n";
        QTest::newRow("blanks and line breaks around") << "\n  " + decl + "\n" + StatusOk + "\n  ";
    }
    void escapedAnswerWithItsDeclaration()
    {
        QFETCH(QByteArray, conteudo);
        const std::optional<QByteArray> e =
            ExtrairElementoXml(soap12(escaped(conteudo)), "retConsStatServ", "", Status);
        QVERIFY(e);
        // Neither the declaration nor the blanks around it may remain in the result.
        QCOMPARE(*e, StatusOk);
    }

    void authorisationWrapper_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("found");
        const QByteArray ret = "<retEnviNFe xmlns=\"" + Nfe +
                               "\" versao=\"4.00\"><cStat>103</cStat><infRec><nRec>"
                               "351000000000001</nRec></infRec></retEnviNFe>";
        // In the authorisation the wrapper itself is the wanted element, and the child's name
        // decides whether it holds the right answer.
        const QByteArray wrapper = "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">";
        QTest::newRow("wrapper holding retEnviNFe") << "<soap:Envelope xmlns:soap=\"" + Soap12 + "\"><soap:Body>" +
                                                           wrapper + ret + "</nfeResultMsg></soap:Body></soap:Envelope>"
                                                    << true;
        QTest::newRow("wrapper holding it escaped")
            << "<soap:Envelope xmlns:soap=\"" + Soap12 + "\"><soap:Body>" + wrapper + escaped(ret) +
                   "</nfeResultMsg></soap:Body></soap:Envelope>"
            << true;
        // Has the right wrapper name, but the status service's namespace and a retConsStatServ
        // inside, so nothing may be returned.
        QTest::newRow("wrapper of another service's answer") << soap12(StatusOk) << false;
    }
    void authorisationWrapper()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, found);
        const std::optional<QByteArray> e = ExtrairElementoXml(response, "nfeResultMsg", "retEnviNFe", Autorizacao);
        QCOMPARE(bool(e), found);
        if (!found)
            return;
        // Both good rows must give this same text: the escaped child comes back as real markup
        // inside the wrapper.
        QVERIFY2(e->startsWith("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
                               "<retEnviNFe xmlns=\"" +
                               Nfe + "\" versao=\"4.00\">"),
                 e->constData());
        QVERIFY(e->endsWith("</retEnviNFe></nfeResultMsg>"));
        QCOMPARE(valueOf(*e, "nRec"), "351000000000001");
    }

    void notFound_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray(" \r\n ");
        // Contains the name, but only as plain characters. The HTML row below does the same inside
        // a well-formed document.
        QTest::newRow("not XML") << QByteArray("Service Unavailable retConsStatServ");
        QTest::newRow("HTML page") << QByteArray("<html><body><h1>retConsStatServ</h1></body></html>");
        // A fault is a proper SOAP reply but no answer of the service; its reason is read
        // separately, by MotivoFalhaSoap.
        QTest::newRow("SOAP fault")
            << "<soap:Envelope xmlns:soap=\"" + Soap12 +
                   "\"><soap:Body><soap:Fault><soap:Code><soap:Value>"
                   "soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">erro</soap:Text>"
                   "</soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
        QTest::newRow("another service's answer")
            << soap12("<retConsReciNFe xmlns=\"" + Nfe + "\" versao=\"4.00\"><cStat>104</cStat></retConsReciNFe>");
        // The declaration, envelope and wrapper take 197 bytes, so the cut at 200 leaves only
        // "<re" of the answer.
        QTest::newRow("truncated answer") << soap12(StatusOk).left(200);
        // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000 and d
        // 10,000, and the root repeats d again. The reply must be refused rather than expanded.
        QTest::newRow("entity bomb") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\">"
                                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                                   "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                                   "<x>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</x>");
    }
    void notFound()
    {
        QFETCH(QByteArray, response);
        QVERIFY(!ExtrairElementoXml(response, "retConsStatServ", "", Status));
    }

    // What would let the program take another element than the one the
    // authority answered, or what no authority sends: no answer at all.
    void hostileResponses_data()
    {
        QTest::addColumn<QByteArray>("response");
        const QByteArray env = "<soap:Envelope xmlns:soap=\"" + Soap12 + "\"><soap:Body>";
        const QByteArray end = "</soap:Body></soap:Envelope>";
        const QByteArray other = "<retConsStatServ xmlns=\"" + Nfe +
                                 "\" versao=\"4.00\"><cStat>108</cStat>"
                                 "</retConsStatServ>";
        // A wrapper counts only with the exact namespace of the service that was called; its name
        // alone is not enough, even around a good answer.
        QTest::newRow("result wrapper in a foreign namespace")
            << env + "<nfeResultMsg xmlns=\"urn:x\">" + StatusOk + "</nfeResultMsg>" + end;
        QTest::newRow("result wrapper of another service")
            << env + "<nfeResultMsg xmlns=\"" + Autorizacao.toUtf8() + "\">" + StatusOk + "</nfeResultMsg>" + end;
        // The answer may stand directly in the Body or directly in the result wrapper, and one
        // level deeper in either is refused.
        QTest::newRow("answer deeper in the Body") << env + "<x>" + StatusOk + "</x>" + end;
        QTest::newRow("answer deeper in the wrapper") << soap12("<x>" + StatusOk + "</x>");
        QTest::newRow("answer in the Header") << "<soap:Envelope xmlns:soap=\"" + Soap12 + "\"><soap:Header>" +
                                                     StatusOk + "</soap:Header><soap:Body/></soap:Envelope>";
        // One answer says 107 and the other 108. With both in places that would be accepted
        // singly, choosing either would be a guess, so there is no result.
        QTest::newRow("two answers in one Body")
            << env + "<nfeResultMsg xmlns=\"" + Status.toUtf8() + "\">" + StatusOk + "</nfeResultMsg>" + other + end;
        QTest::newRow("two answers in the wrapper") << soap12(StatusOk + other);
        QTest::newRow("a second answer hidden deeper") << soap12(StatusOk + "<x>" + other + "</x>");
        // An answer as markup and another as escaped text also count as two.
        QTest::newRow("an element and an escaped answer") << soap12(StatusOk + escaped(other));
        // Differs only in "NFe" for "nfe". Namespace names are compared character by character, so
        // this is another namespace.
        QTest::newRow("namespace differing in case")
            << soap12("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/NFe\"><cStat>107</cStat>"
                      "</retConsStatServ>");
        // A document ends with its root element; a second envelope behind it spoils the whole
        // reply, even though the first one is good.
        QTest::newRow("content after the envelope") << soap12(StatusOk) + soap12(other);
        // The NUL is added as a QByteArray of length 1, because in a string literal it would end
        // the text. What follows it must still be noticed.
        QTest::newRow("bytes after a NUL following the envelope") << soap12(StatusOk) + QByteArray(1, '\0') + other;
        // mid(38) cuts off the XML declaration, which may not come after a DOCTYPE. That leaves
        // the DOCTYPE as the only reason to refuse the reply.
        QTest::newRow("DOCTYPE") << "<!DOCTYPE soap:Envelope>" + soap12(StatusOk).mid(38);
        QTest::newRow("answer inside another root") << "<x>" + StatusOk + "</x>";
        QTest::newRow("answer twice in a root wrapper")
            << "<nfeResultMsg xmlns=\"" + Status.toUtf8() + "\">" + StatusOk + other + "</nfeResultMsg>";
    }
    void hostileResponses()
    {
        QFETCH(QByteArray, response);
        const std::optional<QByteArray> e = ExtrairElementoXml(response, "retConsStatServ", "", Status);
        // The message shows what was wrongly accepted; the condition keeps an empty optional from
        // being read.
        QVERIFY2(!e, e ? e->constData() : "");
    }

    void realRepliesOfTheSamples_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("service");
        // The only sample asked for by its wrapper and child; the other two name the answer itself
        // and leave the child empty.
        QTest::newRow("SVRS batch reply, SOAP 1.1") << "replies/nfelib__response_envia_documento.xml"
                                                    << "nfeResultMsg"
                                                    << "retEnviNFe"
                                                    << "103" << Autorizacao;
        QTest::newRow("SVRS status reply") << "replies/nfelib__response_status.xml"
                                           << "retConsStatServ"
                                           << ""
                                           << "107" << Status;
        QTest::newRow("receipt reply with rejected protocol")
            << "replies/nfelib__response_consulta_recibo.xml"
            << "retConsReciNFe"
            << ""
            << "104"
            << "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4";
    }
    void realRepliesOfTheSamples()
    {
        QFETCH(QString, sample);
        QFETCH(QString, element);
        QFETCH(QString, child);
        QFETCH(QString, cStat);
        QFETCH(QString, service);
        // Has to come before the file is read, so that a missing sample skips the row instead of
        // failing it.
        VO_SKIP_WITHOUT_SHARED("samples/" + sample);
        const std::optional<QByteArray> e =
            ExtrairElementoXml(readAll(sharedPath("samples/" + sample)), element, child, service);
        QVERIFY(e);
        // valueOf takes the first cStat in the document, so the value in the table is the
        // outermost answer's, not one from a part further in.
        QCOMPARE(valueOf(*e, "cStat"), cStat);
    }

    void decodificarEntidades()
    {
        // With true, the entities already in the text are respected: the named letters become
        // characters, while "&lt;" and "&amp;aacute;" stay, so the result can still be placed in
        // XML and is decoded only once.
        QCOMPARE(DecodificarEntidadesXml("Servi&ccedil;o &Aacute;rea &amp;aacute; &lt;", true),
                 QStringLiteral("Serviço Área &amp;aacute; &lt;"));
        // A name that isn't known in this spelling is left as it stands rather than dropped.
        QCOMPARE(DecodificarEntidadesXml("&AACUTE;", true), "&AACUTE;"); // letter case counts
        // With false, the text counts as raw and each of the five markup characters is escaped,
        // the "&" before the "b" included.
        QCOMPARE(DecodificarEntidadesXml("a&b<c>\"d'", false), "a&amp;b&lt;c&gt;&quot;d&#39;");
    }

    // Only texts and attribute values are folded; the markup stays a document.
    void dobrarTextos_data()
    {
        QTest::addColumn<QByteArray>("elemento");
        QTest::addColumn<QByteArray>("dobrado"); // empty: refused
        const QByteArray ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
        // The attributes come out in double quotes, so the result is written anew and need not
        // equal the input even where no text was folded.
        QTest::newRow("attributes quoted with apostrophes")
            << QByteArray("<retInutNFe xmlns='http://www.portalfiscal.inf.br/nfe' versao='4.00'><infInut Id='ID1'>"
                          "<cStat>102</cStat></infInut></retInutNFe>")
            << "<retInutNFe " + ns + " versao=\"4.00\"><infInut Id=\"ID1\"><cStat>102</cStat></infInut></retInutNFe>";
        // Accents lose their mark, while parentheses and line breaks are dropped without a blank
        // in their place: "número", a line break and "homologado" give "numerohomologado".
        QTest::newRow("accents, parentheses and line breaks in a text")
            << "<a " + ns + "><xMotivo>Inutilização de número\r\nhomologado (teste)</xMotivo></a>"
            << "<a " + ns + "><xMotivo>Inutilizacao de numerohomologado teste</xMotivo></a>";
        QTest::newRow("blanks between tags dropped") << "<a " + ns + ">\r\n  <b>1</b>\r\n</a>"
                                                     << "<a " + ns + "><b>1</b></a>";
        // The entities must survive the folding, or the result would no longer be well-formed.
        QTest::newRow("markup characters of a text stay escaped") << "<a " + ns + "><b>A &amp; B &lt; C</b></a>"
                                                                  << "<a " + ns + "><b>A &amp; B &lt; C</b></a>";
        QTest::newRow("prefixed element keeps its prefix")
            << QByteArray("<n:a xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:b>é</n:b></n:a>")
            << QByteArray("<n:a xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:b>e</n:b></n:a>");
        // The empty second column means that DobrarTextosXml must return nothing, not an empty
        // element.
        QTest::newRow("not well-formed") << QByteArray("<a><b></a>") << QByteArray();
        QTest::newRow("no element") << QByteArray("texto") << QByteArray();
    }
    void dobrarTextos()
    {
        QFETCH(QByteArray, elemento);
        QFETCH(QByteArray, dobrado);
        const std::optional<QByteArray> r = DobrarTextosXml(elemento);
        // Needed before the comparison, as a refused row has no value to read.
        if (dobrado.isEmpty()) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QCOMPARE(*r, dobrado);
    }

    void motivoFalhaSoap_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("motivo");
        // The code in parentheses is the outer Value; the one within Subcode, "x:Outro", must not
        // replace it.
        QTest::newRow("SOAP 1.2")
            << "<env:Envelope xmlns:env=\"" + Soap12 +
                   "\"><env:Body><env:Fault><env:Code><env:Value>env:Receiver"
                   "</env:Value><env:Subcode><env:Value>x:Outro</env:Value></env:Subcode></env:Code><env:Reason>"
                   "<env:Text xml:lang=\"pt-BR\">Servidor indisponível</env:Text></env:Reason></env:Fault></env:Body>"
                   "</env:Envelope>"
            << QStringLiteral("Servidor indisponível (env:Receiver)");
        // The older version names its parts faultcode and faultstring, without a namespace, yet
        // the result has the same form: text first, then the code.
        QTest::newRow("SOAP 1.1")
            << QByteArray("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                          "<faultcode>s:Server</faultcode><faultstring>Erro interno</faultstring></s:Fault></s:Body>"
                          "</s:Envelope>")
            << "Erro interno (s:Server)";
        // Without a fault the reason is empty, both for a good answer and for a body that isn't
        // XML at all, so a caller can pass in whatever it received.
        QTest::newRow("an answer, no fault") << soap12(StatusOk) << "";
        QTest::newRow("not XML") << QByteArray("Servico indisponivel") << "";
    }
    void motivoFalhaSoap()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, motivo);
        QCOMPARE(MotivoFalhaSoap(corpo), motivo);
    }
};

QTEST_GUILESS_MAIN(TestRespostaSoap)
#include "tst_respostasoap.moc"
