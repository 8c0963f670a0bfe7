#include "nfe/signature/TransformsType.h"

void TXMLTransformType::AfterConstruction()
{
    SetItemTag("XPath", true);
    TXMLNodeCollection::AfterConstruction();
}

const XmlBindingRows &TXMLTransformType::BindingRows() const
{
    static const XmlBindingRows rows{
        {XmlRowKind::Attribute, "Algorithm",
         [](IXMLNode &self) { return dynamic_cast<TXMLTransformType &>(self).Get_Algorithm(); },
         [](IXMLNode &self, const QString &value) { dynamic_cast<TXMLTransformType &>(self).Set_Algorithm(value); },
         nullptr, nullptr},
        {XmlRowKind::TextList, "XPath", nullptr, nullptr, nullptr,
         [](IXMLNode &self) -> std::shared_ptr<IXMLNodeCollection> {
             auto &list = dynamic_cast<TXMLTransformType &>(self);
             return list.askFor<IXMLNodeCollection>(&list);
         }},
    };
    return rows;
}

void TXMLTransformsType::AfterConstruction()
{
    RegisterChildNode("Transform", &makeXmlNode<TXMLTransformType>);
    SetItemTag("Transform");
    TXMLNodeCollection::AfterConstruction();
}

const XmlBindingRows &TXMLTransformsType::BindingRows() const
{
    static const XmlBindingRows rows{
        {XmlRowKind::List, "Transform", nullptr, nullptr, nullptr,
         [](IXMLNode &self) -> std::shared_ptr<IXMLNodeCollection> {
             auto &list = dynamic_cast<TXMLTransformsType &>(self);
             return list.askFor<IXMLNodeCollection>(&list);
         }},
    };
    return rows;
}
