object Form1: TForm1
  Left = 427
  Top = 338
  Width = 164
  Height = 228
  Caption = 'サンプル'
  Color = clBtnFace
  Font.Charset = SHIFTJIS_CHARSET
  Font.Color = clWindowText
  Font.Height = -12
  Font.Name = 'ＭＳ Ｐゴシック'
  Font.Style = []
  Menu = MainMenu1
  OldCreateOrder = True
  OnCloseQuery = FormCloseQuery
  PixelsPerInch = 4800
  TextHeight = 12
  object Button1: TButton
    Left = 0
    Top = 0
    Width = 75
    Height = 25
    Caption = '開始'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 0
    Top = 32
    Width = 75
    Height = 25
    Caption = '中止'
    TabOrder = 1
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 80
    Top = 0
    Width = 75
    Height = 25
    Caption = '一時停止'
    TabOrder = 2
    OnClick = Button3Click
  end
  object Button4: TButton
    Left = 80
    Top = 32
    Width = 75
    Height = 25
    Caption = '再開'
    TabOrder = 3
    OnClick = Button4Click
  end
  object Memo1: TMemo
    Left = 0
    Top = 64
    Width = 153
    Height = 113
    TabOrder = 4
  end
  object MainMenu1: TMainMenu
    Left = 120
    Top = 144
    object Exit1: TMenuItem
      Caption = '終了'
      OnClick = Exit1Click
    end
  end
end
