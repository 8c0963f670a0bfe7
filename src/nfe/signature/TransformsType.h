#pragma once

// Transforms and Transform are at once an element and the list of its items:
// Transforms lists its Transform children, Transform its text-only XPath
// children (and carries the Algorithm attribute). Both bind in the namespace of
// the Reference that holds them.

#include "platform/xml/XmlBinding.h"

class IXMLTransformType : public virtual IXMLNodeCollection {
public:
    virtual QString Get_Algorithm() = 0;
    virtual QString Get_Item(int index) = 0; // text of the XPath item
    virtual void Set_Algorithm(const QString &value) = 0;
    // A new XPath element (created first, then given the text).
    virtual std::shared_ptr<IXMLNode> Add(const QString &text) = 0;
    virtual std::shared_ptr<IXMLNode> Insert(int index, const QString &text) = 0;
};

class IXMLTransformsType : public virtual IXMLNodeCollection {
public:
    virtual std::shared_ptr<IXMLTransformType> Get_Item(int index) = 0;
    virtual std::shared_ptr<IXMLTransformType> Add() = 0;
    virtual std::shared_ptr<IXMLTransformType> Insert(int index) = 0;
};

class TXMLTransformType final : public TXMLNodeCollection, public IXMLTransformType {
public:
    QString Get_Algorithm() override { return AttributeText("Algorithm"); }
    QString Get_Item(int index) override { return ItemText(index); }
    void Set_Algorithm(const QString &value) override { SetAttributeText("Algorithm", value); }
    std::shared_ptr<IXMLNode> Add(const QString &text) override { return askFor<IXMLNode>(AddTextItem(text)); }
    std::shared_ptr<IXMLNode> Insert(int index, const QString &text) override
    {
        return askFor<IXMLNode>(InsertTextItem(index, text));
    }
    const XmlBindingRows &BindingRows() const override;

protected:
    void AfterConstruction() override;
};

class TXMLTransformsType final : public TXMLNodeCollection, public IXMLTransformsType {
public:
    std::shared_ptr<IXMLTransformType> Get_Item(int index) override
    {
        return askFor<IXMLTransformType>(ItemNode(index));
    }
    std::shared_ptr<IXMLTransformType> Add() override { return askFor<IXMLTransformType>(AddItem()); }
    std::shared_ptr<IXMLTransformType> Insert(int index) override
    {
        return askFor<IXMLTransformType>(InsertItem(index));
    }
    const XmlBindingRows &BindingRows() const override;

protected:
    void AfterConstruction() override;
};
